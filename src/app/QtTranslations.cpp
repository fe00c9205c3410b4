#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* InstallQtTranslations(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    auto* translator = new QTranslator(&app);
    // qtbase holds the widgets' and dialogs' texts; the older all-in-one
    // catalogue qt_pt_BR stands in where only that one is installed.
    if (translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || translator->load(brazil, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        return translator;
    }
    delete translator;
    return nullptr;
}
