#pragma once

// The object names of the about box's controls; tests find them by these names.
namespace zelvarin::names {

inline constexpr char kAboutBox[] = "frmAbout";        // 关于 Zelvarin
inline constexpr char kAboutBanner[] = "imgLogo";      // the banner across the top
inline constexpr char kAboutTitle[] = "lblTitle";      // Zelvarin
inline constexpr char kAboutVersion[] = "lblVersion";  // 版本 x.y.z
inline constexpr char kAboutDescription[] = "lblDescription";
inline constexpr char kAboutRuleDark[] = "Line1(0)";   // the grey rule
inline constexpr char kAboutRuleLight[] = "Line1(1)";  // the white rule beside it
inline constexpr char kAboutDisclaimer[] = "lblDisclaimer";
inline constexpr char kAboutDatabase[] = "lblDatabase";  // the database file in use

}  // namespace zelvarin::names
