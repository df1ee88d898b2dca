#pragma once

// Object names of the notification settings window, for tests and style sheets; each line with
// the caption it carries.
namespace zelvarin::names {

inline constexpr char kNotifySettingsDialog[] = "NotifySettingsDialog";          // 通知设置
inline constexpr char kNotifyKindsEdit[] = "NotifyKinds";                        // 事件类型：
inline constexpr char kNotifyMailToEdit[] = "NotifyMailTo";                      // 收件人：
inline constexpr char kNotifyMailFromEdit[] = "NotifyMailFrom";                  // 发件人：
inline constexpr char kNotifySmtpUrlEdit[] = "NotifySmtpUrl";                    // SMTP服务器：
inline constexpr char kNotifySmtpUserEdit[] = "NotifySmtpUser";                  // 用户名：
inline constexpr char kNotifySmtpPasswordEdit[] = "NotifySmtpPassword";          // 密码：
inline constexpr char kNotifySmtpPasswordFileEdit[] = "NotifySmtpPasswordFile";  // 密码文件：
inline constexpr char kNotifyWebhookUrlEdit[] = "NotifyWebhookUrl";              // Webhook地址：
inline constexpr char kNotifyWebhookSecretEdit[] = "NotifyWebhookSecret";        // 签名密钥：
inline constexpr char kNotifyWebhookSecretFileEdit[] = "NotifyWebhookSecretFile";  // 密钥文件：
inline constexpr char kNotifyCommandEdit[] = "NotifyCommand";                      // 命令：
inline constexpr char kNotifyDigestTimeEdit[] = "NotifyDigestTime";  // 每日汇总时间：
inline constexpr char kNotifyCaFileEdit[] = "NotifyCaFile";          // CA证书文件：
inline constexpr char kNotifyTestButton[] = "NotifySendTest";        // 发送测试
inline constexpr char kNotifyTestResults[] = "NotifyTestResults";
inline constexpr char kNotifyButtons[] = "NotifyButtons";  // 确定 / 取消

}  // namespace zelvarin::names
