/*
 * Loads Qt's own Portuguese catalogue and checks the standard dialog buttons, then uninstalls it.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "app/QtTranslations.h"

// Qt's own buttons and dialogs speak Portuguese once the catalogue is loaded.
TEST(QtTranslations, QtsOwnButtonsSpeakPortuguese)
{
    // A null result means the catalogue was not found.
    QTranslator* translator = InstallQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's pt_BR catalogue missing: install qt6-translations-l10n";
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save | QDialogButtonBox::Close);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Fechar"));
    }
    // The buttons' scope has closed by now. Removing and deleting the translator leaves later
    // tests in this process with untranslated Qt text.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}
