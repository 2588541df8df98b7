#include "skin/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace kelp::skin {

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    auto translator = std::make_unique<QTranslator>(&app);
    // qtbase holds every text of QtWidgets and QtGui; the catalogue "qt" would pull in modules
    // we do not use
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release(); // owned by app
}

} // namespace kelp::skin
