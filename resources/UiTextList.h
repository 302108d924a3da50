#pragma once

// Every text the viewer sees, one line per role:
//
//     X(Role, placeholder count, "Czech text", "English text")
//
// A role becomes the accessor UiTexts::Role(). With a count of 0 it yields the text; with a count
// of n it yields a UiFormatText<n> whose placeholders {0}..{n-1} the caller fills through
// App::TextFormat::Format with exactly n values. The build fails when a text is empty, when a
// text's placeholders are not exactly {0}..{n-1}, or when a brace is not part of a placeholder.
// Add new roles at the end of their group; keep the groups in the order of the screens.

#define TAVRO_UI_TEXTS(X)                                                                                      \
    /* ---- dialogs ---- */                                                                                    \
    X(Cancel, 0, "Zrušit", "Cancel")                                                                           \
    X(Close, 0, "Zavřít", "Close")                                                                             \
    X(PinConfirm, 0, "Potvrdit", "Confirm")                                                                    \
    X(PinHint, 0, "Čtyřmístný PIN", "Four-digit PIN")                                                          \
    /* ---- password prompt ---- */                                                                            \
    X(PasswordTitle, 0, "Soubor je chráněn heslem", "Password-protected file")                                  \
    X(PasswordExplanation, 0, "Pro přehrání tohoto souboru zadejte jeho heslo.",                               \
      "Enter the password of this file to play it.")                                                           \
    X(PasswordRetryExplanation, 0, "Heslo nebylo přijato. Zadejte ho prosím znovu.",                           \
      "The password was not accepted. Please enter it again.")                                                 \
    X(PasswordHint, 0, "Heslo", "Password")                                                                    \
    X(PasswordConfirm, 0, "Pokračovat", "Continue")                                                            \
    /* ---- profile avatars ---- */                                                                            \
    X(AvatarBlankInitial, 0, "?", "?")                                                                         \
    /* ---- stand-in of a screen still to come ---- */                                                         \
    X(PendingScreenNotBuilt, 0, "Tato obrazovka zatím není hotová.", "This screen is not built yet.")          \
    X(PendingScreenAction, 1, "Akce: {0}", "Action: {0}")                                                      \
    X(PendingScreenAddress, 1, "Adresa: {0}", "Address: {0}")                                                  \
    X(PendingScreenFlags, 1, "Příznaky: {0}", "Flags: {0}")                                                    \
    X(PendingScreenRoute, 1, "Cesta spouštěče: {0}", "Launcher route: {0}")                                    \
    X(PendingScreenNoRoute, 0, "(žádná)", "(none)")                                                            \
    /* ---- application host ---- */                                                                            \
    X(TitleLabelYearScore, 3, "{0} ({1}, hodnocení {2})", "{0} ({1}, rating {2})")                             \
    X(TitleLabelYear, 2, "{0} ({1})", "{0} ({1})")                                                             \
    X(TitleLabelScore, 2, "{0} (hodnocení {1})", "{0} (rating {1})")                                           \
    X(AccountReminderSoonTitle, 0, "Předplatné brzy skončí", "Your subscription ends soon")                    \
    X(AccountReminderTomorrowTitle, 0, "Předplatné končí do zítřka", "Your subscription ends within a day")    \
    X(AccountReminderMessage, 2, "Předplatné vašeho účtu platí do {0}. {1}",                                   \
      "Your account's subscription is valid until {0}. {1}")                                                   \
    X(AccountReminderAdvice, 0, "Předplatné můžete obnovit na webu svého účtu.",                               \
      "You can renew the subscription on your account's website.")                                             \
    X(AccountReminderInactiveTitle, 0, "Účet nemá aktivní předplatné", "Your account has no active subscription") \
    X(AccountReminderInactiveMessage, 1, "Váš účet teď nemá běžící předplatné. {0}",                           \
      "Your account has no running subscription right now. {0}")                                               \
    X(AccountReminderStop, 0, "Už nepřipomínat", "Don't remind me again")                                      \
    X(CrashReportTitle, 0, "Aplikace se minule neočekávaně ukončila", "The application closed unexpectedly")   \
    X(CrashReportMessage, 1, "Při posledním spuštění ({0}) aplikaci ukončila chyba. Chcete ji nahlásit?",      \
      "An error ended the application last time ({0}). Would you like to report it?")                          \
    X(CrashReportSend, 0, "Nahlásit", "Send report")                                                           \
    X(UpdateOfferTitle, 0, "Je k dispozici nová verze", "A new version is available")                          \
    X(UpdateOfferMessage, 2, "Verze {0} ({1}) je připravena ke stažení.", "Version {0} ({1}) is ready to download.") \
    X(UpdateInstall, 0, "Nainstalovat", "Install")                                                             \
    X(UpdateDownloading, 0, "Stahuje se aktualizace…", "Downloading the update…")                              \
    X(UpdateHashMismatch, 0, "Stažený balíček neprošel kontrolou a nebude nainstalován.",                      \
      "The downloaded package failed its check and will not be installed.")                                    \
    X(UpdateDownloadFailed, 0, "Aktualizaci se nepodařilo stáhnout.", "The update could not be downloaded.")   \
    X(UpdateInstallFailed, 0, "Aktualizaci se nepodařilo nainstalovat.", "The update could not be installed.") \
    X(UpdatePermissionTitle, 0, "Instalace není povolena", "Installing is not allowed")                        \
    X(UpdatePermissionMessage, 0, "Povolte v nastavení systému této aplikaci instalovat balíčky.",             \
      "Allow this application to install packages in the system settings.")                                    \
    X(UpdateOpenSettings, 0, "Otevřít nastavení", "Open settings")                                             \
    X(UpdateNoAnswer, 0, "Nepodařilo se zjistit, zda je k dispozici nová verze.",                              \
      "Could not find out whether a new version is available.")                                                \
    X(UpdateUpToDate, 0, "Máte nejnovější verzi.", "You have the newest version.")                             \
    X(SizeUnitBytes, 0, "B", "B")                                                                              \
    X(SizeUnitKilobytes, 0, "KB", "KB")                                                                        \
    X(SizeUnitMegabytes, 0, "MB", "MB")                                                                        \
    X(SizeUnitGigabytes, 0, "GB", "GB")                                                                        \
    X(TitleMatchUnavailable, 0, "Katalog titulů není k dispozici.", "The title catalogue is not available.")   \
    X(TitleMatchSearching, 0, "Hledají se tituly…", "Searching for titles…")                                   \
    X(TitleMatchFailed, 0, "Titul se nepodařilo přiřadit.", "The title could not be matched.")                 \
    X(TitleMatchNone, 0, "Žádný titul nebyl nalezen.", "No title was found.")                                  \
    X(TitleMatchOtherText, 0, "Hledat jiný text…", "Search with another text…")                                \
    X(TitleMatchChoose, 0, "Vyberte titul", "Choose the title")                                                \
    X(TitleMatchQueryTitle, 0, "Hledaný text", "Search text")                                                  \
    X(TitleMatchSearch, 0, "Hledat", "Search")                                                                 \
    X(TitleMatchLinked, 1, "Soubor je přiřazen k titulu {0}.", "The file is now linked to {0}.")               \
    X(JobSpaceTitle, 0, "Málo místa", "Not enough space")                                                      \
    X(JobSpaceShort, 2, "Soubor ({0}) se nevejde do volného místa ({1}).",                                     \
      "The file ({0}) does not fit into the free space ({1}).")                                                \
    X(JobSpaceShortWithPending, 3,                                                                             \
      "Soubor ({0}) se spolu s rozpracovanými staženími ({1}) nevejde do volného místa ({2}).",                 \
      "The file ({0}) together with the unfinished downloads ({1}) does not fit into the free space ({2}).")   \
    X(JobSpaceConfirm, 0, "Přesto stáhnout", "Download anyway")                                                \
    X(JobPasswordConfirm, 0, "Stáhnout", "Download")                                                           \
    X(JobStarted, 1, "Stahování souboru {0} začalo.", "Downloading {0} has started.")                          \
    X(JobsStarted, 1, "Spuštěná stahování: {0}", "Downloads started: {0}")                                     \
    X(JobStartFailed, 0, "Stahování se nepodařilo spustit.", "The download could not be started.")
