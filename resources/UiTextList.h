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
    /* ---- player ---- */                                                                                     \
    X(PlayerCloseLabel, 0, "Zavřít", "Close")                                                                  \
    X(PlayerHomeLabel, 0, "Domů", "Home")                                                                      \
    X(PlayerPlayPauseGlyph, 0, "▶", "▶")                                                                       \
    X(PlayerRewindLabel, 0, "−10 s", "−10 s")                                                                  \
    X(PlayerForwardLabel, 0, "+10 s", "+10 s")                                                                 \
    X(PlayerPreviousEpisodeLabel, 0, "Předchozí díl", "Previous episode")                                      \
    X(PlayerNextEpisodeLabel, 0, "Další díl", "Next episode")                                                  \
    X(PlayerOptionsLabel, 0, "Možnosti", "Options")                                                            \
    X(PlayerCastLabel, 0, "Odeslat do TV", "Cast")                                                             \
    X(PlayerPositionPlaceholder, 0, "--:--", "--:--")                                                          \
    X(PlayerOpening, 0, "Otevírám…", "Opening…")                                                               \
    X(PlayerNextEpisodeHeading, 0, "Další díl", "Next episode")                                                \
    X(PlayerNextEpisodePlay, 0, "Přehrát", "Play")                                                             \
    X(PlayerNextEpisodeCancel, 0, "Zrušit", "Cancel")                                                          \
    X(PlayerStartInterrupted, 0, "Spuštění přehrávání bylo přerušeno.", "Starting the playback was interrupted.") \
    X(PlayerNetworkFailure, 1, "Chyba sítě: {0}", "Network failure: {0}")                                      \
    X(PlayerSourceFailure, 1, "Zdroj odmítl soubor: {0}", "The source refused the file: {0}")                  \
    X(PlayerOpenFailure, 1, "Soubor nelze přehrát: {0}", "The file cannot be played: {0}")                     \
    X(PlayerSignInAgain, 0, "Zdroj vyžaduje nové přihlášení.", "The source needs you to sign in again.")       \
    X(PlayerPlaybackFailureTitle, 0, "Přehrávání selhalo", "Playback failed")                                  \
    X(PlayerDirectLinkFailure, 0, "Video se nepodařilo načíst. Zkontrolujte připojení k internetu.",          \
      "The video could not be loaded. Please check the internet connection.")
