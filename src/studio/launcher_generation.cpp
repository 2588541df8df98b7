#include "studio/launcher_generation.h"

#include "format/launcher/skin_manifest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace kelp::studio {
namespace {

bool IsFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

QString FindLoginTemplate(const QString& given) {
    if (!given.isEmpty())
        return IsFile(given) ? given : QString();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/login");
    if (IsFile(beside))
        return beside;
#ifdef KELP_BUILT_LOGIN
    if (IsFile(QStringLiteral(KELP_BUILT_LOGIN)))
        return QStringLiteral(KELP_BUILT_LOGIN);
#endif
    return {};
}

GenerationResult GenerateWithProgress(QWidget* parent, const QString& templateFile,
                                      const Bytes& skinDocument, const QString& listText,
                                      const QString& target, const SourceConsent& consent) {
    GenerationResult result;
    QFile in(templateFile);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error =
            QStringLiteral("无法读取登陆器模板 %1：%2").arg(templateFile, in.errorString());
        return result;
    }
    const QByteArray read = in.readAll();
    const Bytes launcherTemplate(read.begin(), read.end());

    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::optional<GeneratedLauncher> made;
    std::string error;
    std::thread worker([&] {
        try {
            made = GenerateSkinLauncher(launcherTemplate, skinDocument, listText.toStdString(),
                                        target.toStdString(), consent, std::nullopt,
                                        [&](std::uint64_t d, std::uint64_t t) {
                                            done = d;
                                            total = t;
                                            return !stop.load();
                                        });
        } catch (const GenerationCancelled&) {
        } catch (const std::exception& e) {
            error = e.what();
        }
        finished = true;
    });

    QProgressDialog progress(QStringLiteral("正在生成登陆器…"), QStringLiteral("取消"), 0, 1000,
                             parent);
    progress.setWindowTitle(QStringLiteral("生成登陆器"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400); // small launchers come and go without a dialog
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished) {
            loop.quit();
            return;
        }
        if (progress.wasCanceled())
            stop = true;
        const std::uint64_t t = total;
        progress.setValue(t ? static_cast<int>(done * 1000 / t) : 0);
    });
    poll.start(50);
    if (!finished)
        loop.exec();
    worker.join();
    progress.reset();
    result.made = std::move(made);
    result.error = QString::fromStdString(error);
    return result;
}

} // namespace kelp::studio
