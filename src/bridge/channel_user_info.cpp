#include "bridge/channel_user_info.h"

#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Zad {

namespace {

// The text as a JSON string literal, quotes included.
std::string Quoted(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string ChannelUserInfo::GetJson() const {
  // The channel side reads this exact layout, including the missing space
  // after the CreateTime member.
  return fmt::format(
      "{{\"ZoneID\": {}, \"ZoneName\": {}, \"RoleID\": {}, \"RoleName\": {}, \"RoleLevel\": {}, "
      "\"Currency\": {}, \"Diamond\": {}, \"VIP\": {}, \"GuildName\": {}, \"UserID\": {}, "
      "\"CreateTime\": \"{}\",\"ProductName\": {}, \"ProductDesc\": {}, \"Ratio\": {}, "
      "\"RechargeType\": \"{}\", \"ServerThisID\": \"{}\", \"Power\": {}, \"BindDiamond\": {}}}",
      ZoneID, Quoted(ZoneName), RoleID, Quoted(RoleName), RoleLevel, Currency, Diamond, VIP, Quoted(GuildName),
      Quoted(UserID), CreateTime, Quoted(ProductName), Quoted(ProductDesc), Quoted(Ratio), RechargeType, ServerThisID,
      Quoted(Power), BindDiamond);
}

}  // namespace Zad
