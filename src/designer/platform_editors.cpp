/*
 * Turns the integer values of colours, cursors, font charsets, modal results and shortcuts into
 * text an operator can read and pick, and typed text back into integers. The editors share one
 * pattern: ValueText looks for a name and falls back to digits, GetValues offers the names, and
 * SetValue tries the names first and stores the number found. Colours, cursors and charsets take
 * their names from the property's type; modal results and shortcuts use tables built here. Colour
 * picking goes through one replaceable chooser shared by the whole process.
 */
#include "designer/platform_editors.h"

#include "skin/types.h"

#include <QColorDialog>
#include <QStringList>

namespace kelp::designer {
namespace {

using A = TPropertyAttribute;

// A function-local static, so it exists by the first call, even one made while other globals are
// still being built. It stays empty until SetColorChooser fills it.
TColorChooser& ColorChooser() {
    static TColorChooser chooser;
    return chooser;
}

// The name of a value among the type's named values, or nothing.
std::optional<std::int64_t> NamedValue(const skin::TypeInfo& type, const QString& text) {
    // Case is ignored, and the first entry wins where names differ only in case. Surrounding
    // spaces do count, so callers trim the text first.
    for (const auto& [name, value] : type.namedValues)
        if (QString::fromStdString(name).compare(text, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void ListNames(const skin::TypeInfo& type, const TGetStrProc& proc) {
    for (const auto& entry : type.namedValues)
        proc(QString::fromStdString(entry.first));
}

// Virtual key codes and the names shortcuts are written with.
constexpr std::int64_t vkBack = 0x08;
constexpr std::int64_t vkInsert = 0x2D;
constexpr std::int64_t vkDelete = 0x2E;
constexpr std::int64_t vkF1 = 0x70;

// An empty result means the code has no name, which KeyOf and ShortCutToText both test for.
// Letters and digits are their own codes, upper case only: 0x43 is "C", but 0x70 is "F1" and not
// "p".
QString KeyName(std::int64_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(static_cast<char16_t>(key)));
    // Twenty-four consecutive codes: 0x7B gives 0x7B - 0x70 + 1 = 12, so "F12".
    if (key >= vkF1 && key < vkF1 + 24)
        return QStringLiteral("F%1").arg(key - vkF1 + 1);
    switch (key) {
    case vkBack:
        return QStringLiteral("Backspace");
    case 0x09:
        return QStringLiteral("Tab");
    case 0x0D:
        return QStringLiteral("Enter");
    case 0x1B:
        return QStringLiteral("Esc");
    case 0x20:
        return QStringLiteral("Space");
    case 0x21:
        return QStringLiteral("PgUp");
    case 0x22:
        return QStringLiteral("PgDn");
    case 0x23:
        return QStringLiteral("End");
    case 0x24:
        return QStringLiteral("Home");
    case 0x25:
        return QStringLiteral("Left");
    case 0x26:
        return QStringLiteral("Up");
    case 0x27:
        return QStringLiteral("Right");
    case 0x28:
        return QStringLiteral("Down");
    case vkInsert:
        return QStringLiteral("Ins");
    case vkDelete:
        return QStringLiteral("Del");
    default:
        return {};
    }
}

// Runs KeyName backwards by trying each code, so a key named there can also be typed, with no
// second table to keep in step. Codes without a name are skipped; otherwise an empty name, as left
// by "Ctrl+", would match the first of them.
std::optional<std::int64_t> KeyOf(const QString& name) {
    for (std::int64_t key = 1; key < 0x100; ++key) {
        const QString known = KeyName(key);
        if (!known.isEmpty() && known.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return std::nullopt;
}

// Built once, 108 entries, and offered by GetValues in this order. Each key used here must have a
// name in KeyName, or its entry would be listed as an empty line.
const std::vector<std::int64_t>& StandardShortCuts() {
    static const std::vector<std::int64_t> list = [] {
        std::vector<std::int64_t> out;
        for (std::int64_t key = 'A'; key <= 'Z'; ++key)
            out.push_back(scCtrl | key);
        for (std::int64_t key = 'A'; key <= 'Z'; ++key)
            out.push_back(scCtrl | scAlt | key);
        // The zero is spelled as int64 because a braced list in a range-for needs all its elements
        // to be of one type.
        for (std::int64_t modifiers : {std::int64_t{0}, scCtrl, scShift, scCtrl | scShift})
            for (std::int64_t key = vkF1; key < vkF1 + 12; ++key)
                out.push_back(modifiers | key);
        for (std::int64_t key : {vkInsert, vkDelete})
            for (std::int64_t modifiers : {std::int64_t{0}, scShift, scCtrl})
                out.push_back(modifiers | key);
        out.push_back(scAlt | vkBack);
        out.push_back(scShift | scAlt | vkBack);
        return out;
    }();
    return list;
}

// Shown, listed and parsed from this one constant, so the text for zero always reads back as zero.
const QString kNone = QStringLiteral("(None)");

} // namespace

const skin::TypeInfo& CharType() {
    static const skin::TypeInfo t = [] {
        skin::TypeInfo c{"Char", skin::TypeKind::Integer};
        c.min = 0;
        c.max = 255;
        return c;
    }();
    return t;
}

const skin::TypeInfo& ModalResultType() {
    static const skin::TypeInfo t = [] {
        skin::TypeInfo m{"TModalResult", skin::TypeKind::Integer};
        const char* names[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",    "mrIgnore",
                               "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll", "mrClose"};
        // The value is the position in the array, so mrYes is 6 and mrClose 11. Inserting or
        // reordering names changes the numbers that are stored.
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(std::size(names)); ++i)
            m.namedValues.emplace_back(names[i], i);
        return m;
    }();
    return t;
}

const skin::TypeInfo& ShortCutType() {
    static const skin::TypeInfo t = [] {
        skin::TypeInfo s{"TShortCut", skin::TypeKind::Integer};
        s.min = 0;
        // Room for the three modifier bits, 0x8000 the highest, above the key code in the low
        // byte.
        s.max = 0xFFFF;
        return s;
    }();
    return t;
}

// Passing an empty function brings the Qt dialog back.
void SetColorChooser(TColorChooser chooser) {
    ColorChooser() = std::move(chooser);
}

std::optional<QColor> ChooseColor(const QColor& initial, QWidget* parent) {
    // The replacement gets only the initial colour; parent matters to the Qt dialog alone.
    if (ColorChooser())
        return ColorChooser()(initial);
    // Qt reports a cancelled dialog as an invalid colour, which becomes nothing here.
    const QColor chosen = QColorDialog::getColor(initial, parent);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

TPropertyAttributes TColorProperty::OwnAttributes() const {
    return {A::paValueList, A::paDialog, A::paMultiSelect, A::paRevertable};
}

QString TColorProperty::ValueText() const {
    const std::int64_t color = OrdValue();
    if (const std::string* name = GetPropType()->NameOf(color))
        return QString::fromStdString(*name);
    // The cast to 32 bits keeps negative values at eight digits: -16777211 shows as "$FF000005".
    return QStringLiteral("$%1")
        .arg(static_cast<std::uint32_t>(color), 8, 16, QLatin1Char('0'))
        .toUpper();
}

void TColorProperty::GetValues(const TGetStrProc& proc) const {
    ListNames(*GetPropType(), proc);
}

void TColorProperty::SetValue(const QString& value) {
    if (const auto named = NamedValue(*GetPropType(), value.trimmed()))
        SetOrdValue(*named);
    else
        TIntegerProperty::SetValue(value);
}

// A cancelled choice returns before anything is stored, so the property stays as it was.
void TColorProperty::Edit() {
    const auto chosen = ChooseColor(skin::types::ToQColor(OrdValue()));
    if (!chosen)
        return;
    // Red goes in the low byte and blue in the third, the reverse of the usual RRGGBB notation:
    // red 255, green 128, blue 0 is stored as 0x0080FF. Alpha is dropped.
    SetOrdValue(static_cast<std::int64_t>(chosen->red()) | (chosen->green() << 8) |
                (chosen->blue() << 16));
}

TPropertyAttributes TCursorProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paSortList, A::paRevertable};
}

QString TCursorProperty::ValueText() const {
    const std::int64_t cursor = OrdValue();
    if (const std::string* name = GetPropType()->NameOf(cursor))
        return QString::fromStdString(*name);
    return QString::number(cursor);
}

void TCursorProperty::GetValues(const TGetStrProc& proc) const {
    ListNames(*GetPropType(), proc);
}

void TCursorProperty::SetValue(const QString& value) {
    if (const auto named = NamedValue(*GetPropType(), value.trimmed()))
        SetOrdValue(*named);
    else
        TIntegerProperty::SetValue(value);
}

TPropertyAttributes TFontCharsetProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paSortList};
}

QString TFontCharsetProperty::ValueText() const {
    const std::int64_t charset = OrdValue();
    if (const std::string* name = GetPropType()->NameOf(charset))
        return QString::fromStdString(*name);
    return QString::number(charset);
}

void TFontCharsetProperty::GetValues(const TGetStrProc& proc) const {
    ListNames(*GetPropType(), proc);
}

void TFontCharsetProperty::SetValue(const QString& value) {
    if (const auto named = NamedValue(*GetPropType(), value.trimmed()))
        SetOrdValue(*named);
    else
        TIntegerProperty::SetValue(value);
}

TPropertyAttributes TModalResultProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paRevertable};
}

QString TModalResultProperty::ValueText() const {
    const std::int64_t result = OrdValue();
    // Names come from the designer's own table and not from GetPropType(), so they appear whatever
    // type the property declares.
    if (const std::string* name = ModalResultType().NameOf(result))
        return QString::fromStdString(*name);
    return QString::number(result);
}

void TModalResultProperty::GetValues(const TGetStrProc& proc) const {
    ListNames(ModalResultType(), proc);
}

void TModalResultProperty::SetValue(const QString& value) {
    if (const auto named = NamedValue(ModalResultType(), value.trimmed()))
        SetOrdValue(*named);
    else
        TIntegerProperty::SetValue(value);
}

// Empty when the low byte has no key name, even if modifiers are set: 0x4043 gives "Ctrl+C",
// 0x4000 gives nothing.
QString ShortCutToText(std::int64_t shortCut) {
    const QString key = KeyName(shortCut & 0xFF);
    if (key.isEmpty())
        return {};
    QString text;
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + key;
}

// Modifiers may come in any order and case, with spaces around them: "shift + ctrl + f5" gives
// 0x2000 | 0x4000 | 0x74 = 0x6074, which ShortCutToText writes as "Ctrl+Shift+F5". One unknown
// part refuses the whole text.
std::optional<std::int64_t> TextToShortCut(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('+'));
    std::int64_t modifiers = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString m = parts[i].trimmed();
        if (m.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            modifiers |= scCtrl;
        else if (m.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            modifiers |= scShift;
        else if (m.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            modifiers |= scAlt;
        else
            return std::nullopt;
    }
    // split yields at least one part even for empty text, so back() is valid; an empty last part
    // finds no key.
    const auto key = KeyOf(parts.back().trimmed());
    if (!key)
        return std::nullopt;
    return modifiers | *key;
}

TPropertyAttributes TShortCutProperty::OwnAttributes() const {
    return {A::paValueList, A::paMultiSelect, A::paRevertable};
}

QString TShortCutProperty::ValueText() const {
    const std::int64_t shortCut = OrdValue();
    // Zero has no key name, so without this test it would be shown as "0".
    if (shortCut == 0)
        return kNone;
    const QString text = ShortCutToText(shortCut);
    return text.isEmpty() ? QString::number(shortCut) : text;
}

void TShortCutProperty::GetValues(const TGetStrProc& proc) const {
    proc(kNone);
    for (std::int64_t shortCut : StandardShortCuts())
        proc(ShortCutToText(shortCut));
}

void TShortCutProperty::SetValue(const QString& value) {
    if (value.trimmed().compare(kNone, Qt::CaseInsensitive) == 0) {
        SetOrdValue(0);
        return;
    }
    const auto shortCut = TextToShortCut(value);
    // The dereference below relies on RaiseInvalidValue not returning.
    if (!shortCut)
        RaiseInvalidValue();
    SetOrdValue(*shortCut);
}

} // namespace kelp::designer
