/*
 * Reads and rewrites three keys of an ini file that is held as a list of lines, so that lines it
 * does not understand pass through a save. Reader and writer share ReadLines, ConfigRange and
 * IsKey and both take the first match, so the line the writer replaces is the one the reader uses.
 * Line ends are reduced to LF on reading and written that way.
 */
#include "studio/studio_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <utility>

namespace kelp::studio {
namespace {

const QString kSection = QStringLiteral("Config");
const QString kKeys[3] = {QStringLiteral("GameList1"), QStringLiteral("GameList2"),
                          QStringLiteral("GameList3")};

// A whole file of lines, or nothing when it is missing, unreadable or not UTF-8 text.
std::optional<QStringList> ReadLines(const QString& file, bool* damaged) {
    *damaged = false;
    // A missing file is an empty list and not damaged, which lets the first use create it. One
    // that cannot be opened or decoded gives no list and sets damaged.
    QFile in(file);
    if (!in.exists())
        return QStringList{};
    // a settings file is a few lines; anything larger is not ours
    if (!in.open(QIODevice::ReadOnly) || in.size() > (1 << 20)) {
        *damaged = true;
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // A zero byte is valid UTF-8, so the decoder does not object to it. The extra test catches
    // binary data and UTF-16 text such as 41 00.
    if (decode.hasError() || bytes.contains('\0')) {
        *damaged = true;
        return std::nullopt;
    }
    // trimmed() does not remove U+FEFF, so a mark left before "[Config]" would hide that section.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // The writer ends the file with a line feed, which splits into an empty last element. Kept, it
    // would add a blank line at every save.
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

// [begin, end) of the lines inside the first "Config" section; begin is -1 without one.
std::pair<qsizetype, qsizetype> ConfigRange(const QStringList& lines) {
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name)
            continue;
        // This test comes before the name comparison, so any header closes the range, even a
        // second "[Config]". With "[Config]" at index 2 and the next header at 4, the result is
        // {3, 4}.
        if (begin >= 0)
            return {begin, i};
        if (name->compare(kSection, Qt::CaseInsensitive) == 0)
            begin = i + 1;
    }
    return {begin, lines.size()};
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
    const auto [begin, end] = ConfigRange(*lines);
    if (begin < 0)
        return stored;
    for (int k = 0; k < 3; ++k)
        for (qsizetype i = begin; i < end; ++i)
            if (IsKey((*lines)[i], kKeys[k])) {
                // Only the first "=" separates key and value, so "GameList1=x?a=b" gives "x?a=b".
                const QString& line = (*lines)[i];
                stored.addresses[static_cast<std::size_t>(k)] =
                    line.mid(line.indexOf(u'=') + 1).trimmed();
                break;
            }
    return stored;
}

bool WriteListAddresses(const QString& file, const ListAddresses& addresses, QString* error) {
    bool damaged = false;
    // a damaged file holds nothing worth keeping: it is written anew
    QStringList lines = ReadLines(file, &damaged).value_or(QStringList{});
    auto [begin, end] = ConfigRange(lines);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + kSection + QLatin1Char(']'));
        begin = end = lines.size();
    }
    for (int k = 0; k < 3; ++k) {
        const QString line = kKeys[k] + QLatin1Char('=') + addresses[static_cast<std::size_t>(k)];
        qsizetype at = begin;
        while (at < end && !IsKey(lines[at], kKeys[k]))
            ++at;
        if (at < end) {
            lines[at] = line;
        } else {
            // after the section's last setting, before the blank lines that part it from the next
            qsizetype insert = end;
            while (insert > begin && lines[insert - 1].trimmed().isEmpty())
                --insert;
            lines.insert(insert, line);
            // The section has grown by one line. For "[Config]", "x=1", "", "[Next]" the range
            // starts as {1, 3}, and the three keys go in at 2, 3 and 4, ahead of the blank line.
            ++end;
        }
    }
    // QSaveFile does not create folders. A failure here shows up when the file is opened.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // The result of write needs no test: after a failed write commit returns false and the old
    // file stays in place.
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace kelp::studio
