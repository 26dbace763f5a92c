#include "ui/launcher_texts.h"

namespace VardelEngine::LauncherTexts {

const std::vector<std::pair<std::string_view, std::string_view>>& Table() {
  static const std::vector<std::pair<std::string_view, std::string_view>> kTable = {
      {"Network_Error", "网络错误"},
      {"Failed_To_Get_Server_List", "获取服务器列表失败"},
      {"Server_List_Data_Format_Error", "服务器列表数据格式错误"},
      {"Title_Tip", "提示"},
      {"Retry", "重试"},
      {"Resource_File_Update_Failed", "资源文件更新失败"},
      {"assetsURL", ""},
      {"Version_Update", "版本更新"},
      {"Download", "下载"},
      {"Download_Game", "请下载新版本游戏"},
      {"NotWifi_Tips", "当前不是WiFi网络，是否继续下载？"},
      {"Cancel", "取消"},
      {"Sure", "确定"},
      {"Download_Res", "资源已更新，请重新启动游戏"},
      {"Check_Local_Res_Ing", "正在检查本地资源"},
      {"Comparing_File_Lists", "正在对比文件列表"},
      {"Now_Loading_Res", "正在下载资源 "},
      {"File_To_Update", "资源更新"},
      {"Need_download_Res", "需要下载{0}MB资源"},
      {"Download_Fail", "下载失败"},
      {"Download_Res_Fail", "{0}下载失败"},
      {"Disk_Space_Not_Enough", "存储空间不足，需要{0}MB可用空间，请清理后重试"},
      {"Disk_Write_Fail", "无法写入文件夹{0}，请检查存储后重试"},
      {"Get_Version_Info", "正在获取版本信息."},
      {"CommonTips_C_T_D_11302", "知道了"},
      {"DownloadPanel_Title", "下载新版本"},
      {"Config_Error", "配置错误"},
      {"Download_Pause", "暂停"},
      {"Download_Continue", "继续"},
      {"Download_Install", "安装"},
      {"DownloadPanel_Progress", "下载进度："},
      {"Download_Packge_Failed", "安装包下载失败"},
      {"Download_Failed_Left", "重新下载"},
      {"Download_Failed_Right", "退出"},
  };
  return kTable;
}

std::optional<std::string> Fallback(const std::string& key) {
  for (const auto& [name, text] : Table()) {
    if (name == key) return std::string(text);
  }
  return std::nullopt;
}

}  // namespace VardelEngine::LauncherTexts
