#include "studio/embedded_file_rules.h"

#include "base/ansi_text.h"
#include "format/launcher/source_review.h"
#include "skin/embedded_files.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kelp::studio {
namespace {

constexpr std::size_t kEntryFieldBytes = 200;

// The header would cut a longer text or turn a missing character into "?": either way the
// launcher would write somewhere else than the operator typed.
bool FitsEntryField(const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::string ansi = ToAnsi(utf8);
    // The limit counts ANSI bytes, not characters: where a Chinese character takes two bytes, 100
    // of them fill the field and 101 give 202 bytes and fail.
    return ansi.size() <= kEntryFieldBytes && FromAnsi(ansi) == utf8;
}

bool HasControl(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return true;
    return false;
}

} // namespace

EmbeddedFileList ReadEmbeddedFiles(const skin::TEmbeddedFiles& files) {
    EmbeddedFileList entries;
    for (int i = 0; i < files.Count(); ++i) {
        const skin::TEmbeddedFileItem* item = files.Items(i);
        entries.push_back({item->FileName, item->Path, item->ZLib, item->Replace});
    }
    return entries;
}

void WriteEmbeddedFiles(skin::TEmbeddedFiles& files, const EmbeddedFileList& entries) {
    // Clearing first makes this a replacement; without it every save would append the list again.
    files.Clear();
    for (const EmbeddedFileEntry& entry : entries) {
        skin::TEmbeddedFileItem* item = files.Add();
        item->FileName = entry.fileName;
        item->Path = entry.path;
        item->ZLib = entry.zlib;
        item->Replace = entry.replace;
    }
}

bool AllowedEmbeddedExtension(const QString& fileName) {
    return AllowedEmbeddedKind(QFileInfo(fileName).fileName().toStdString());
}

QString CheckEmbeddedPath(const QString& path) {
    // "$" puts the resource folder in front; what follows obeys the same rules
    const QString rest = path.startsWith(u'$') ? path.mid(1) : path;
    const QString refused = QStringLiteral("客户端路径\"%1\"不可用：").arg(path.left(60));
    if (HasControl(path))
        return refused + QStringLiteral("含有控制字符");
    // Tested on rest, so "$\Data" is refused just as "\Data" is.
    if (rest.startsWith(u'\\') || rest.startsWith(u'/'))
        return refused + QStringLiteral("必须是相对路径，不能以\\或/开头，留空表示客户端文件夹");
    if (rest.contains(u':'))
        return refused + QStringLiteral("不能含有盘符或冒号");
    // Whole steps are compared: "Data\..\x" is refused, while "Data\a..b" passes.
    for (const QString& step : rest.split(QRegularExpression(QStringLiteral("[\\\\/]"))))
        if (step == QStringLiteral(".."))
            return refused + QStringLiteral("不能用\"..\"离开客户端文件夹");
    // The path is measured with its "$", because that is the text the entry stores.
    if (!FitsEntryField(path))
        return refused + QStringLiteral("超过200个字符或含有登陆器无法保存的字符");
    return {};
}

QString CheckEmbeddedFileName(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    const QString name = QFileInfo(fileName).fileName();
    // Only the name part is measured, so a deep folder does not count against the limit; a text
    // ending in "/" has no name part and is refused.
    if (name.isEmpty() || HasControl(fileName) || !FitsEntryField(name))
        return QStringLiteral("资源文件名\"%1\"超过200个字符或含有登陆器无法保存的字符")
            .arg(name.left(60));
    return {};
}

} // namespace kelp::studio
