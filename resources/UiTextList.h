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
    /* ---- cards and rows ---- */                                                                             \
    X(CardGroupedFiles, 2, "[+{0} další] {1}", "[+{0} more] {1}")                                              \
    X(CardPasswordPrefix, 0, "Heslo", "Password")                                                              \
    X(CardKindMatchPrefix, 0, "Nežádaný typ", "Unwanted kind")                                                 \
    X(CardFinished, 0, "Zhlédnuto", "Watched")                                                                 \
    X(CardOnSavedList, 0, "V mém seznamu", "On my list")                                                       \
    X(CardEpisodeNumbered, 1, "Epizoda {0}", "Episode {0}")                                                    \
    X(CardRunningTime, 2, "{0} · {1} min", "{0} · {1} min")                                                    \
    X(CardMarkOneSubtitle, 1, "{0} · Bez souborů", "{0} · No files")                                           \
    X(CardMarkTwoSubtitle, 1, "{0} · Dříve bez souborů", "{0} · No files before")                              \
    X(ColourBlue, 0, "Modrá", "Blue")                                                                          \
    X(ColourRed, 0, "Červená", "Red")                                                                          \
    X(ColourGreen, 0, "Zelená", "Green")                                                                       \
    X(ColourOrange, 0, "Oranžová", "Orange")                                                                   \
    X(ColourPurple, 0, "Fialová", "Purple")                                                                    \
    X(ColourCyan, 0, "Tyrkysová", "Cyan")                                                                      \
    X(ColourYellow, 0, "Žlutá", "Yellow")                                                                      \
    X(ColourBrown, 0, "Hnědá", "Brown")                                                                        \
    X(CardBadgeMarkOne, 0, "Bez souborů", "No files")                                                          \
    X(CardBadgeMarkTwo, 0, "Dříve bez souborů", "No files before")                                             \
    X(RowMoreEntry, 0, "Další…", "More…")                                                                      \
    X(EmptyRowText, 0, "Zatím tu nic není", "Nothing here yet")                                                \
    X(EmptyLabeledRowText, 0, "Zatím jste nic nehledali", "No searches yet")                                   \
    X(TitleActionDone, 0, "Výsledek hledání byl zapomenut", "The search result was forgotten")                 \
    X(TitleActionFailed, 1, "Výsledek hledání se nepodařilo zapomenout: {0}",                                  \
      "Could not forget the search result: {0}")                                                               \
    X(JobStateQueued, 0, "Čeká ve frontě", "Queued")                                                           \
    X(JobStateRunning, 1, "Stahuje se: {0} %", "Downloading: {0} %")                                           \
    X(JobStateFinished, 0, "Staženo", "Downloaded")                                                            \
    X(JobStatePreparing, 0, "Připravuje se", "Preparing")                                                      \
    X(JobStateFinishing, 0, "Dokončuje se", "Finishing")                                                       \
    X(JobStateFileMissing, 0, "Soubor chybí", "File missing")                                                  \
    X(JobStateStopped, 1, "Zastaveno na {0} %", "Stopped at {0} %")                                            \
    X(JobStateFinishedMarked, 0, "Staženo a zhlédnuto", "Downloaded and watched")
