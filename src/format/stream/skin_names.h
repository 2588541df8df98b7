#pragma once

// The names skin documents store classes and properties under. The skin layer builds its
// reflection tables with them and the Qt-free readers (the launcher generator's manifest) look
// for them, so both always mean the same thing.

#include <array>
#include <string_view>

namespace kelp::skin_names {

inline constexpr std::string_view TuImageButton = "TuImageButton";
inline constexpr std::string_view TuURLButton = "TuURLButton";
inline constexpr std::string_view TuStartBtton = "TuStartBtton";
inline constexpr std::string_view TuMinimizeButton = "TuMinimizeButton";
inline constexpr std::string_view TuCloseButton = "TuCloseButton";
inline constexpr std::string_view TuConfigButton = "TuConfigButton";
inline constexpr std::string_view TuRegisterButton = "TuRegisterButton";
inline constexpr std::string_view TuChangePassButton = "TuChangePassButton";
inline constexpr std::string_view TuGetBackPassButton = "TuGetBackPassButton";
inline constexpr std::string_view TuWebBrowser = "TuWebBrowser";
inline constexpr std::string_view TuCurProgressBar = "TuCurProgressBar";
inline constexpr std::string_view TuAllProgressBar = "TuAllProgressBar";
inline constexpr std::string_view TuLable = "TuLable";
inline constexpr std::string_view TuInfLable = "TuInfLable";
inline constexpr std::string_view TuImage = "TuImage";
inline constexpr std::string_view TuTreeView = "TuTreeView";
inline constexpr std::string_view TuServerCombobox = "TuServerCombobox";
inline constexpr std::string_view TuForm = "TuForm";

// The registered classes, in registration order.
inline constexpr std::array<std::string_view, 18> kRegisteredClasses = {
    TuImageButton,    TuURLButton,        TuStartBtton,
    TuMinimizeButton, TuCloseButton,      TuConfigButton,
    TuRegisterButton, TuChangePassButton, TuGetBackPassButton,
    TuWebBrowser,     TuCurProgressBar,   TuAllProgressBar,
    TuLable,          TuInfLable,         TuImage,
    TuTreeView,       TuServerCombobox,   TuForm,
};

// The form's embedded files and the properties of each.
inline constexpr std::string_view EmbeddedFiles = "EmbeddedFiles";
inline constexpr std::string_view EmbeddedPath = "Path";
inline constexpr std::string_view EmbeddedFileName = "FileName";
inline constexpr std::string_view EmbeddedZLib = "ZLib";
inline constexpr std::string_view EmbeddedReplace = "Replace";

} // namespace kelp::skin_names
