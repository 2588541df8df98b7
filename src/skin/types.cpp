/*
 * Describes the property types that the reflection tables point at, and turns a TColor value into
 * a paintable QColor. Each accessor builds its TypeInfo in a function-local static on the first
 * call, which is thread-safe and free of initialisation order between source files, and hands out
 * the same object ever after. The helpers at the top fill in identifiers, named values and bounds;
 * the stream code uses the kind to choose how a property is written and the names to replace
 * numbers. ColorNames and ToQColor share one numbering of the system colours, so the two tables
 * they index must stay in step.
 */
#include "skin/types.h"

namespace kelp::skin::types {
namespace {

// An identifier's place in the list is its ordinal, so the order matters and a new one in the
// middle shifts those after it. The bounds follow: THelpType with two identifiers gets 0 to 1.
TypeInfo Enum(std::string name, std::vector<std::string> identifiers) {
    TypeInfo t{std::move(name), TypeKind::Enumeration, std::move(identifiers)};
    t.min = 0;
    t.max = static_cast<std::int64_t>(t.identifiers.size()) - 1;
    return t;
}

TypeInfo SetOf(std::string name, std::vector<std::string> members) {
    return TypeInfo{std::move(name), TypeKind::Set, std::move(members)};
}

// Names need not cover the range: a value without one is still in bounds and is written as a
// number.
TypeInfo NamedInteger(std::string name, std::vector<std::pair<std::string, std::int64_t>> named,
                      std::int64_t min, std::int64_t max) {
    TypeInfo t{std::move(name), TypeKind::Integer};
    t.namedValues = std::move(named);
    t.min = min;
    t.max = max;
    return t;
}

// Windows system colour indexes, in their order.
constexpr const char* kSystemColors[] = {
    "clScrollBar",
    "clBackground",
    "clActiveCaption",
    "clInactiveCaption",
    "clMenu",
    "clWindow",
    "clWindowFrame",
    "clMenuText",
    "clWindowText",
    "clCaptionText",
    "clActiveBorder",
    "clInactiveBorder",
    "clAppWorkSpace",
    "clHighlight",
    "clHighlightText",
    "clBtnFace",
    "clBtnShadow",
    "clGrayText",
    "clBtnText",
    "clInactiveCaptionText",
    "clBtnHighlight",
    "cl3DDkShadow",
    "cl3DLight",
    "clInfoText",
    "clInfoBk",
    nullptr,
    "clHotLight",
    "clGradientActiveCaption",
    "clGradientInactiveCaption",
    "clMenuHighlight",
    "clMenuBar",
};

// How a classic desktop paints them, as 0xRRGGBB.
constexpr std::uint32_t kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Literals are 0xBBGGRR, with red in the lowest byte, the reverse of kSystemRgb: clRed is 0x0000FF
// and clNavy 0x800000.
std::vector<std::pair<std::string, std::int64_t>> ColorNames() {
    std::vector<std::pair<std::string, std::int64_t>> out = {
        {"clBlack", 0x000000},    {"clMaroon", 0x000080},     {"clGreen", 0x008000},
        {"clOlive", 0x008080},    {"clNavy", 0x800000},       {"clPurple", 0x800080},
        {"clTeal", 0x808000},     {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},      {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},    {"clMedGray", 0xA4A0A0},    {"clNone", clNone},
        {"clDefault", clDefault},
    };
    // The index in the array is the system colour number. Entry 25 has no name and is a null
    // pointer; it is skipped here but must stay, or clHotLight would slide from 26 to 25 and each
    // name after it would be off by one.
    for (std::size_t i = 0; i < std::size(kSystemColors); ++i)
        if (kSystemColors[i])
            out.emplace_back(kSystemColors[i], SystemColor(static_cast<std::uint32_t>(i)));
    return out;
}

} // namespace

const TypeInfo& Integer() {
    static const TypeInfo t{"Integer", TypeKind::Integer};
    return t;
}

const TypeInfo& Byte() {
    static const TypeInfo t = [] {
        TypeInfo b{"Byte", TypeKind::Integer};
        b.min = 0;
        b.max = 255;
        return b;
    }();
    return t;
}

const TypeInfo& Boolean() {
    static const TypeInfo t{"Boolean", TypeKind::Boolean, {"False", "True"}};
    return t;
}

const TypeInfo& String() {
    static const TypeInfo t{"string", TypeKind::String};
    return t;
}

const TypeInfo& Caption() {
    static const TypeInfo t{"TCaption", TypeKind::String};
    return t;
}

const TypeInfo& ComponentName() {
    static const TypeInfo t{"TComponentName", TypeKind::String};
    return t;
}

// The Binary kind makes WriteProps store the property under its name plus .Data.
const TypeInfo& Picture() {
    static const TypeInfo t{"TPicture", TypeKind::Binary};
    return t;
}

// The bounds take in negative numbers because system colours have the top byte 0xFF: 0xFF00000F
// read as a signed 32-bit value is -16777201.
const TypeInfo& Color() {
    static const TypeInfo t = NamedInteger("TColor", ColorNames(), INT32_MIN, INT32_MAX);
    return t;
}

// The named cursors are negative, apart from crDefault at 0. The numbers have a gap at -5, so a
// cursor of -5 has no name and is stored as the plain number.
const TypeInfo& Cursor() {
    static const TypeInfo t = NamedInteger(
        "TCursor",
        {{"crDefault", 0},     {"crNone", -1},     {"crArrow", -2},      {"crCross", -3},
         {"crIBeam", -4},      {"crSizeNESW", -6}, {"crSizeNS", -7},     {"crSizeNWSE", -8},
         {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
         {"crNoDrop", -13},    {"crHSplit", -14},  {"crVSplit", -15},    {"crMultiDrag", -16},
         {"crSQLWait", -17},   {"crNo", -18},      {"crAppStart", -19},  {"crHelp", -20},
         {"crHandPoint", -21}, {"crSizeAll", -22}},
        -32768, 32767);
    return t;
}

// The charset is one byte, hence 0 to 255, and the names are sparse: 134 is stored as
// GB2312_CHARSET, 135 as a number.
const TypeInfo& FontCharset() {
    static const TypeInfo t = NamedInteger("TFontCharset",
                                           {{"ANSI_CHARSET", 0},
                                            {"DEFAULT_CHARSET", 1},
                                            {"SYMBOL_CHARSET", 2},
                                            {"MAC_CHARSET", 77},
                                            {"SHIFTJIS_CHARSET", 128},
                                            {"HANGEUL_CHARSET", 129},
                                            {"JOHAB_CHARSET", 130},
                                            {"GB2312_CHARSET", 134},
                                            {"CHINESEBIG5_CHARSET", 136},
                                            {"GREEK_CHARSET", 161},
                                            {"TURKISH_CHARSET", 162},
                                            {"VIETNAMESE_CHARSET", 163},
                                            {"HEBREW_CHARSET", 177},
                                            {"ARABIC_CHARSET", 178},
                                            {"BALTIC_CHARSET", 186},
                                            {"RUSSIAN_CHARSET", 204},
                                            {"THAI_CHARSET", 222},
                                            {"EASTEUROPE_CHARSET", 238},
                                            {"OEM_CHARSET", 255}},
                                           0, 255);
    return t;
}

const TypeInfo& FontStyles() {
    static const TypeInfo t =
        SetOf("TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    return t;
}

const TypeInfo& Align() {
    static const TypeInfo t = Enum(
        "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
    return t;
}

const TypeInfo& Anchors() {
    static const TypeInfo t = SetOf("TAnchors", {"akLeft", "akTop", "akRight", "akBottom"});
    return t;
}

const TypeInfo& HelpType() {
    static const TypeInfo t = Enum("THelpType", {"htKeyword", "htContext"});
    return t;
}

const TypeInfo& BevelCut() {
    static const TypeInfo t = Enum("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    return t;
}

const TypeInfo& BevelKind() {
    static const TypeInfo t = Enum("TBevelKind", {"bkNone", "bkTile", "bkSoft", "bkFlat"});
    return t;
}

const TypeInfo& BorderStyle() {
    static const TypeInfo t =
        Enum("TFormBorderStyle",
             {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    return t;
}

// SaveSkin sets poDesktopCenter by this spelling, so the identifier has to stay as it is.
const TypeInfo& Position() {
    static const TypeInfo t =
        Enum("TPosition",
             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
              "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
    return t;
}

const TypeInfo& URLKind() {
    static const TypeInfo t =
        Enum("TuURLKind", {"ukCustom", "ukHomePage", "ukPayPage", "ukContactPage"});
    return t;
}

const TypeInfo& ProgressBarStyle() {
    static const TypeInfo t =
        Enum("TW7ProgressBarStyle", {"pbsBlue", "pbsRed", "pbsGreen", "pbsCustom"});
    return t;
}

const TypeInfo& DragKind() {
    static const TypeInfo t = Enum("TDragKind", {"dkDrag", "dkDock"});
    return t;
}

const TypeInfo& DragMode() {
    static const TypeInfo t = Enum("TDragMode", {"dmManual", "dmAutomatic"});
    return t;
}

// A String kind, so a reference goes through the plain value branch of WriteProps; a Class kind
// would flatten properties into the referring component.
const TypeInfo& ComponentRef() {
    static const TypeInfo t{"TComponent", TypeKind::String};
    return t;
}

QColor ToQColor(std::int64_t color) {
    // Dropping to 32 bits keeps the bit pattern of a negative value, so -16777201 becomes
    // 0xFF00000F and the mask test sees it.
    const auto v = static_cast<std::uint32_t>(color);
    if ((v & 0xFF000000u) == 0xFF000000u) {
        // 0xFF00000F gives index 15, clBtnFace, hence 0xF0F0F0. An index past the table paints
        // black.
        const std::uint32_t index = v & 0xFF;
        const std::uint32_t rgb = index < std::size(kSystemRgb) ? kSystemRgb[index] : 0;
        return QColor::fromRgb(rgb);
    }
    // Tested before the plain case, which would otherwise paint its low bytes as an opaque colour.
    if (color == clNone)
        return Qt::transparent;
    // Red sits in the low byte: clSkyBlue 0xF0CAA6 yields red 0xA6, green 0xCA and blue 0xF0.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace kelp::skin::types
