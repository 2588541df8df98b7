#include "studio/source_consent.h"

#include "skin/embedded_files.h"

#include <QFileInfo>
#include <QStringList>

namespace kelp::studio {
namespace {

// a hostile skin may list thousands: the dialog names a screenful and counts the rest
constexpr qsizetype kListedLines = 30;

QString SizeText(const ReviewedSource& source) {
    return source.size ? QStringLiteral("%1 字节").arg(*source.size)
                       : QStringLiteral("文件不存在或无法读取");
}

QString Listed(const QStringList& lines) {
    QString text = lines.mid(0, kListedLines).join(QLatin1Char('\n'));
    if (lines.size() > kListedLines)
        text += QStringLiteral("\n……另有 %1 个").arg(lines.size() - kListedLines);
    return text;
}

QString Name(const ReviewedSource& source) {
    // the name as the skin gives it, cut so that one entry cannot fill the screen
    return QString::fromStdString(source.fileName).left(200);
}

} // namespace

std::vector<EmbeddedSource> SourcesOf(const skin::TEmbeddedFiles& files) {
    std::vector<EmbeddedSource> sources;
    for (int i = 0; i < files.Count(); ++i) {
        const skin::TEmbeddedFileItem* item = files.Items(i);
        sources.push_back(
            {item->Path.toStdString(), item->FileName.toStdString(), item->ZLib, item->Replace});
    }
    return sources;
}

std::optional<std::filesystem::path> SkinFolder(const QString& skinFile) {
    if (skinFile.isEmpty())
        return std::nullopt;
    return std::filesystem::path(QFileInfo(skinFile).absolutePath().toStdString());
}

QString ConsentQuestion(const std::vector<ReviewedSource>& reviewed) {
    QStringList lines;
    std::uint64_t total = 0;
    for (const ReviewedSource& source : reviewed) {
        total += source.size.value_or(0);
        if (!source.NeedsConsent())
            continue;
        QStringList why;
        if (source.outsideFolder)
            why << QStringLiteral("不在皮肤文件所在的文件夹内");
        if (source.otherKind)
            why << QStringLiteral("不是登陆器允许的资源类型");
        lines << QStringLiteral("%1（%2）：%3")
                     .arg(Name(source), SizeText(source), why.join(QStringLiteral("，")));
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("以下内嵌文件会随登陆器发给每一个玩家：\n") + Listed(lines) +
           QStringLiteral("\n\n共 %1 个内嵌文件，合计 %2 字节。确定要内嵌以上文件吗？")
               .arg(reviewed.size())
               .arg(total);
}

QString OutsideNotice(const std::vector<ReviewedSource>& reviewed) {
    QStringList lines;
    for (const ReviewedSource& source : reviewed)
        if (source.outsideFolder)
            lines << QStringLiteral("%1（%2）").arg(Name(source), SizeText(source));
    if (lines.isEmpty())
        return {};
    return QStringLiteral(
               "皮肤中以下内嵌文件不在皮肤文件所在的文件夹内，生成登陆器时需要确认：\n") +
           Listed(lines);
}

} // namespace kelp::studio
