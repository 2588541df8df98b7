#pragma once

// The property types of the skin classes, with the platform's identifiers so documents from
// either side read the same.

#include "skin/reflect.h"

#include <QColor>

namespace kelp::skin::types {

const TypeInfo& Integer();
const TypeInfo& Byte();
const TypeInfo& Boolean();
const TypeInfo& String();
const TypeInfo& Caption();       // a string the designer applies on every keystroke
const TypeInfo& ComponentName(); // the component's own name, kept in the object header
const TypeInfo& Picture();       // binary picture data
const TypeInfo& Color();         // 0x00BBGGRR; system colours 0xFF0000nn
const TypeInfo& Cursor();
const TypeInfo& FontCharset();
const TypeInfo& FontStyles();
const TypeInfo& Align();
const TypeInfo& Anchors();
const TypeInfo& HelpType();
const TypeInfo& BevelCut();
const TypeInfo& BevelKind();
const TypeInfo& BorderStyle();
const TypeInfo& Position();
const TypeInfo& URLKind();
const TypeInfo& ProgressBarStyle();
const TypeInfo& DragKind();
const TypeInfo& DragMode();
const TypeInfo& ComponentRef(); // a reference to another component by name, or nil

// Well-known values.
inline constexpr std::int64_t clBlack = 0x000000;
inline constexpr std::int64_t clWhite = 0xFFFFFF;
inline constexpr std::int64_t clNone = 0x1FFFFFFF;
inline constexpr std::int64_t clDefault = 0x20000000;
// System colours are negative, as the platform's signed 32-bit colours are.
constexpr std::int64_t SystemColor(std::uint32_t index) {
    return static_cast<std::int32_t>(0xFF000000u | index);
}
inline constexpr std::int64_t clWindow = SystemColor(5);
inline constexpr std::int64_t clWindowText = SystemColor(8);
inline constexpr std::int64_t clBtnFace = SystemColor(15);
inline constexpr std::int64_t crDefault = 0;
inline constexpr std::int64_t crDrag = -12;
inline constexpr std::int64_t DEFAULT_CHARSET = 1;

// The colour a platform colour value paints with (system colours as a classic desktop shows).
QColor ToQColor(std::int64_t color);

} // namespace kelp::skin::types
