#include "studio/studio_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kelp::studio {
namespace {

const QString kConfig = QStringLiteral("Config");
const QString kRecent = QStringLiteral("Recent");
const QString kWindow = QStringLiteral("Window");
const QString kGeometry = QStringLiteral("Geometry");
const QString kState = QStringLiteral("State");
const QString kKeys[3] = {QStringLiteral("GameList1"), QStringLiteral("GameList2"),
                          QStringLiteral("GameList3")};

// A whole file of lines (none when it is missing), or nothing when it is unreadable or not
// UTF-8 text; damaged, when given, says which.
std::optional<QStringList> ReadLines(const QString& file, bool* damaged = nullptr) {
    const auto fail = [damaged] {
        if (damaged)
            *damaged = true;
        return std::nullopt;
    };
    if (damaged)
        *damaged = false;
    QFile in(file);
    if (!in.exists())
        return QStringList{};
    // a settings file is a few lines; anything larger is not ours
    if (!in.open(QIODevice::ReadOnly) || in.size() > (1 << 20))
        return fail();
    const QByteArray bytes = in.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (decode.hasError() || bytes.contains('\0'))
        return fail();
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> SectionName(const QString& line) {
    const QString t = line.trimmed();
    // "[]" gives an empty name, not nullopt, and so still ends the section before it.
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return std::nullopt;
}

// The key of a "key=value" line, as Windows compares them: trimmed, ignoring case.
bool IsKey(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(u'=');
    // " gamelist1 = x" matches GameList1, but ";GameList1=x" does not, so a commented-out key is
    // left alone.
    return eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// [begin, end) of the lines inside the first section of that name; begin is -1 without one.
std::pair<qsizetype, qsizetype> SectionRange(const QStringList& lines, const QString& section) {
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name)
            continue;
        if (begin >= 0)
            return {begin, i};
        if (name->compare(section, Qt::CaseInsensitive) == 0)
            begin = i + 1;
    }
    return {begin, lines.size()};
}

// The values of keys in section, empty where missing.
std::vector<QString> ValuesIn(const QStringList& lines, const QString& section,
                              const std::vector<QString>& keys) {
    std::vector<QString> values(keys.size());
    const auto [begin, end] = SectionRange(lines, section);
    for (std::size_t k = 0; begin >= 0 && k < keys.size(); ++k)
        for (qsizetype i = begin; i < end; ++i)
            if (IsKey(lines[i], keys[k])) {
                values[k] = lines[i].mid(lines[i].indexOf(u'=') + 1).trimmed();
                break;
            }
    return values;
}

// Sets each key of section and keeps every other line. With removeEmpty an empty value takes
// its key out instead of writing it empty.
void SetValues(QStringList& lines, const QString& section,
               const std::vector<std::pair<QString, QString>>& values, bool removeEmpty) {
    auto [begin, end] = SectionRange(lines, section);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        begin = end = lines.size();
    }
    for (const auto& [key, value] : values) {
        qsizetype at = begin;
        while (at < end && !IsKey(lines[at], key))
            ++at;
        const QString line = key + QLatin1Char('=') + value;
        if (at < end && value.isEmpty() && removeEmpty) {
            lines.removeAt(at);
            --end;
        } else if (at < end) {
            lines[at] = line;
        } else if (!value.isEmpty() || !removeEmpty) {
            // after the section's last setting, before the blank lines that part it from the next
            qsizetype insert = end;
            while (insert > begin && lines[insert - 1].trimmed().isEmpty())
                --insert;
            lines.insert(insert, line);
            ++end;
        }
    }
}

// Written beside the file and renamed into place.
bool WriteLines(const QString& file, const QStringList& lines, QString* error) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

std::vector<QString> RecentKeys() {
    std::vector<QString> keys;
    for (int i = 1; i <= kMaxRecentFiles; ++i)
        keys.push_back(QStringLiteral("File%1").arg(i));
    return keys;
}

// The recent skins listed in lines, newest first, each once.
QStringList RecentFilesIn(const QStringList& lines) {
    QStringList files;
    for (const QString& name : ValuesIn(lines, kRecent, RecentKeys()))
        if (!name.isEmpty() && !files.contains(name))
            files.append(name);
    return files;
}

} // namespace

QString SkinStudioSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelp/SkinStudio.ini");
}

StoredAddresses ReadListAddresses(const QString& file) {
    StoredAddresses stored;
    const std::optional<QStringList> lines = ReadLines(file, &stored.damaged);
    if (!lines)
        return stored;
    const std::vector<QString> values = ValuesIn(*lines, kConfig, {kKeys[0], kKeys[1], kKeys[2]});
    std::copy(values.begin(), values.end(), stored.addresses.begin());
    return stored;
}

bool WriteListAddresses(const QString& file, const ListAddresses& addresses, QString* error) {
    // a damaged file holds nothing worth keeping: it is written anew
    QStringList lines = ReadLines(file).value_or(QStringList{});
    SetValues(lines, kConfig,
              {{kKeys[0], addresses[0]}, {kKeys[1], addresses[1]}, {kKeys[2], addresses[2]}},
              false);
    return WriteLines(file, lines, error);
}

QStringList ReadRecentFiles(const QString& file) {
    const std::optional<QStringList> lines = ReadLines(file);
    return lines ? RecentFilesIn(*lines) : QStringList{};
}

namespace {

// Writes files as the recent list. The list is a convenience: a settings file that cannot be
// written costs nothing else, and one that cannot be read is left alone, addresses and all.
void StoreRecentFiles(const QString& file, std::optional<QStringList>& lines,
                      const QStringList& files) {
    if (!lines)
        return;
    std::vector<std::pair<QString, QString>> values;
    const std::vector<QString> keys = RecentKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        values.emplace_back(keys[i], files.value(static_cast<qsizetype>(i)));
    SetValues(*lines, kRecent, values, true);
    WriteLines(file, *lines, nullptr);
}

} // namespace

QStringList RememberRecentFile(const QString& file, const QString& skinFile) {
    std::optional<QStringList> lines = ReadLines(file);
    QStringList files = lines ? RecentFilesIn(*lines) : QStringList{};
    files.removeAll(skinFile);
    files.prepend(skinFile);
    files = files.mid(0, kMaxRecentFiles);
    StoreRecentFiles(file, lines, files);
    return files;
}

QStringList ForgetRecentFile(const QString& file, const QString& skinFile) {
    std::optional<QStringList> lines = ReadLines(file);
    QStringList files = lines ? RecentFilesIn(*lines) : QStringList{};
    files.removeAll(skinFile);
    StoreRecentFiles(file, lines, files);
    return files;
}

WindowLayout ReadWindowLayout(const QString& file) {
    const std::optional<QStringList> lines = ReadLines(file);
    if (!lines)
        return {};
    const std::vector<QString> values = ValuesIn(*lines, kWindow, {kGeometry, kState});
    return {QByteArray::fromBase64(values[0].toLatin1()),
            QByteArray::fromBase64(values[1].toLatin1())};
}

void WriteWindowLayout(const QString& file, const WindowLayout& layout) {
    std::optional<QStringList> lines = ReadLines(file);
    if (!lines)
        return;
    SetValues(*lines, kWindow,
              {{kGeometry, QString::fromLatin1(layout.geometry.toBase64())},
               {kState, QString::fromLatin1(layout.state.toBase64())}},
              true);
    WriteLines(file, *lines, nullptr);
}

} // namespace kelp::studio
