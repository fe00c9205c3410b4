#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (standard buttons, file and print dialogs) in Brazilian
// Portuguese, from the catalogue in Qt's translations folder. Returns the
// translator installed, owned by the application, or nullptr when the
// catalogue is not there (the texts then stay in English).
QTranslator* InstallQtTranslations(QCoreApplication& app);
