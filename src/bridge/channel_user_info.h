// ChannelUserInfo: the player record sent as JSON text with every channel SDK
// call that concerns the player.
//
//   Zad::ChannelUserInfo info;
//   info.RoleID = 9007199254740993;
//   info.RoleName = "name";
//   std::string json = info.GetJson();  // {"ZoneID": 0, "ZoneName": "", ...}
//
// A fresh record has 0 in every number and empty texts. GetJson writes the
// 18 members in the order the channel side parses them, texts escaped as JSON
// strings, 64-bit numbers with every digit.
//
// Thread-safety: none; a record is a value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/export.h"

namespace Zad {

struct VARDEL_API ChannelUserInfo {
  std::int32_t ZoneID = 0;
  std::int32_t ServerThisID = 0;
  std::string ZoneName;
  std::int64_t RoleID = 0;
  std::string RoleName;
  std::int32_t RoleLevel = 0;
  std::int32_t Currency = 0;
  std::int32_t Diamond = 0;
  std::int32_t BindDiamond = 0;
  std::int32_t VIP = 0;
  std::string GuildName;
  std::string UserID;
  std::int64_t CreateTime = 0;
  std::string ProductName;
  std::string ProductDesc;
  std::string Ratio;
  std::int32_t RechargeType = 0;
  std::string Power;

  std::string GetJson() const;
};

}  // namespace Zad
