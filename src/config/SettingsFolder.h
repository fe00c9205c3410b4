#pragma once

#include <QString>

// The folder that holds the settings files and the two database files, and the
// names of the files in it.
namespace SettingsFolder {

inline constexpr const char* kNetworkSetup = "SetupRede.Ini";
inline constexpr const char* kPrinterSettings = "ImpPalm.INI";
inline constexpr const char* kShopSettings = "setup.INI";
inline constexpr const char* kFontSettings = "fonte.INI";
inline constexpr const char* kEstablishment = "empresa.INI";
inline constexpr const char* kDatabaseLogin = "AcessoBanco.INI";
inline constexpr const char* kFallbackPrinters = "Reserva.INI";
inline constexpr const char* kInterfaceDatabase = "KAVRPALMS.FDB";
inline constexpr const char* kSuiteDatabase = "KAVRZELBOR20.FDB";

// "C:\Kavrin\Bares" on Windows; elsewhere the folder named by the environment
// variable KAVRIN_DIR, else /var/lib/kavrin/bares. No trailing separator.
QString path();

// The path of a file of the folder. An existing file whose name differs only in
// letter case is found (an existing "impPalm.ini" is the printer settings
// file); a file that does not exist yet gets the name as given.
QString file(const QString& name);

} // namespace SettingsFolder
