#pragma once

class QCoreApplication;
class QTranslator;

namespace kelp::skin {

// Qt's own texts (file dialogs, standard buttons, colour and font dialogs, dock buttons) in
// Chinese, as every other word of our windows is, whatever the desktop's language. Call once
// the application object exists. The translator installed, owned by app; nullptr when Qt's
// Chinese catalogue is not on this machine (the texts then stay English).
QTranslator* InstallQtTranslations(QCoreApplication& app);

} // namespace kelp::skin
