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
    /* ---- guided settings: start gate, metadata key, set-up wizard, metadata set-up ---- */                  \
    X(AppName, 0, "Tavro", "Tavro")                                                                            \
    X(SettingsBreadcrumb, 0, "Nastavení", "Settings")                                                          \
    X(StartGateTitle, 0, "Přihlášení", "Sign in")                                                              \
    X(StartGateEmailLabel, 0, "E-mail nebo jméno účtu", "E-mail or account name")                              \
    X(StartGatePasswordLabel, 0, "Heslo", "Password")                                                          \
    X(StartGateSignIn, 0, "Přihlásit se", "Sign in")                                                           \
    X(StartGateValuesMissing, 0, "Zadejte e-mail i heslo.",                                                    \
      "Please enter both your e-mail and your password.")                                                      \
    X(StartGateSourceRefused, 1, "Přihlášení bylo odmítnuto: {0}", "The sign-in was refused: {0}")             \
    X(StartGateNetworkFailed, 1, "Služba není dostupná: {0}", "The service could not be reached: {0}")         \
    X(StartGateInputRefused, 1, "Přihlášení nelze provést: {0}", "The sign-in could not be made: {0}")         \
    X(StartGateNoSession, 1, "Přihlášení se nezdařilo: {0}", "The sign-in did not succeed: {0}")               \
    X(MetadataKeyTitle, 0, "Klíč TMDb", "TMDb key")                                                            \
    X(MetadataKeyDescription, 0,                                                                               \
      "S přístupovým klíčem TMDb aplikace načte katalog filmů a seriálů s popisy a obrázky. Klíč zadejte, "    \
      "vyzkoušejte a uložte.",                                                                                 \
      "With a TMDb access key the application loads the catalogue of films and series with descriptions and "  \
      "pictures. Enter the key, test it and save it.")                                                         \
    X(MetadataKeyDemoTitle, 0, "Používá se ukázkový katalog", "Demonstration catalogue in use")         \
    X(MetadataKeyDemoDescription, 0,                                                                           \
      "Tato instalace ukazuje ukázková data. Uložený klíč se použije, až aplikace poběží s katalogem TMDb.",   \
      "This installation shows demonstration data. A stored key is used once the application runs with the "   \
      "TMDb catalogue.")                                                                                       \
    X(MetadataKeyLabel, 0, "Přístupový klíč", "Access key")                                                    \
    X(MetadataKeyTest, 0, "Vyzkoušet klíč", "Test the key")                                                    \
    X(MetadataKeyTestBusy, 0, "Zkouším…", "Testing…")                                                          \
    X(MetadataKeySave, 0, "Uložit klíč", "Save the key")                                                       \
    X(MetadataKeyHelp, 0, "Jak získat klíč", "How to get a key")                                               \
    X(MetadataKeyRemove, 0, "Odebrat klíč", "Remove the key")                                                  \
    X(MetadataKeyMissing, 0, "Nejprve zadejte klíč.", "Enter a key first.")                                    \
    X(MetadataKeyWrongForm, 0, "Tohle nevypadá jako klíč TMDb (32 znaků nebo přístupový token).",              \
      "This does not look like a TMDb key (32 characters or a read access token).")                            \
    X(MetadataKeyTesting, 0, "Zkouším klíč u služby TMDb…", "Testing the key with TMDb…")                      \
    X(MetadataKeyAccepted, 0, "Klíč funguje.", "The key works.")                                               \
    X(MetadataKeyRefused, 0, "Služba TMDb klíč odmítla.", "TMDb refused the key.")                             \
    X(MetadataKeyNotChecked, 0, "Klíč se nepodařilo ověřit. Zkontrolujte připojení a zkuste to znovu.",        \
      "The key could not be checked. Check the connection and try again.")                                     \
    X(MetadataKeySaved, 0, "Klíč je uložen.", "The key is saved.")                                             \
    X(MetadataKeySaveFailed, 1, "Klíč se nepodařilo uložit: {0}", "The key could not be saved: {0}")           \
    X(MetadataKeyRemoved, 0, "Klíč je odebrán.", "The key is removed.")                                        \
    X(MetadataKeyRemoveFailed, 1, "Klíč se nepodařilo odebrat: {0}", "The key could not be removed: {0}")      \
    X(SetupChoiceTitle, 0, "Klíč TMDb zatím chybí", "No TMDb key yet")                                         \
    X(SetupChoiceDescription, 0,                                                                               \
      "Bez klíče aplikace nenačte katalog filmů a seriálů. Vyberte, jak chcete pokračovat.",                   \
      "Without a key the application cannot load the catalogue of films and series. Choose how to go on.")     \
    X(SetupChoiceGuideTitle, 0, "Provést mě", "Guide me")                                                      \
    X(SetupChoiceGuideDescription, 0, "Krok za krokem vysvětlí, jak klíč získat.",                             \
      "Explains step by step how to get a key.")                                                               \
    X(SetupChoiceDirectTitle, 0, "Klíč už mám", "I have a key")                                                \
    X(SetupChoiceDirectDescription, 0, "Rovnou k zadání klíče.", "Straight to entering the key.")              \
    X(SetupChoiceLeaveTitle, 0, "Teď ne", "Not now")                                                           \
    X(SetupChoiceLeaveDescription, 0, "Zpět bez klíče.", "Back without a key.")                                \
    X(SetupIntroTitle, 0, "Jak získat klíč TMDb", "How to get a TMDb key")                                     \
    X(SetupIntroDescription, 0, "Klíč je zdarma. Na počítači nebo telefonu to zabere pár minut.",              \
      "The key is free. It takes a few minutes on a computer or a phone.")                                     \
    X(SetupIntroStep1Title, 0, "1. Účet", "1. An account")                                                     \
    X(SetupIntroStep1Description, 0, "Zaregistrujte se na themoviedb.org.", "Sign up at themoviedb.org.")      \
    X(SetupIntroStep2Title, 0, "2. Žádost o klíč", "2. Ask for a key")                                         \
    X(SetupIntroStep2Description, 0,                                                                           \
      "V nastavení účtu otevřete sekci API a požádejte o klíč pro osobní použití.",                            \
      "In the account settings, open the API section and ask for a key for personal use.")                     \
    X(SetupIntroStep3Title, 0, "3. Formulář", "3. The form")                                                   \
    X(SetupIntroStep3Description, 0, "Vyplňte krátký formulář; klíč dostanete hned.",                          \
      "Fill in the short form; the key is issued at once.")                                                    \
    X(SetupIntroStep4Title, 0, "4. Opsání klíče", "4. Copy the key")                                           \
    X(SetupIntroStep4Description, 0, "Opište „Klíč API“ (32 znaků) nebo „Přístupový token API“.",              \
      "Copy the “API Key” (32 characters) or the “API Read Access Token”.")                                    \
    X(SetupBack, 0, "Zpět", "Back")                                                                            \
    X(SetupIntroNext, 0, "Pokračovat", "Continue")                                                             \
    X(SetupInfoTitle, 0, "Zadání klíče", "Entering the key")                                                   \
    X(SetupInfoDescription, 0, "Klíč zadáte v dalším kroku dálkovým ovladačem nebo klávesnicí.",               \
      "You enter the key in the next step with the remote or a keyboard.")                                     \
    X(SetupInfoStep1Title, 0, "Zadání", "Typing")                                                              \
    X(SetupInfoStep1Description, 0, "Vyberte řádek s klíčem a napište ho; Enter zadávání ukončí.",             \
      "Select the key row and type the key; Enter ends the typing.")                                           \
    X(SetupInfoStep2Title, 0, "Vyzkoušení", "Testing")                                                         \
    X(SetupInfoStep2Description, 0, "Tlačítko Vyzkoušet klíč ověří, že ho služba přijímá.",                    \
      "The Test the key button checks that the service accepts it.")                                           \
    X(SetupInfoStep3Title, 0, "Uložení", "Saving")                                                             \
    X(SetupInfoStep3Description, 0, "Po uložení se katalog načítá s vaším klíčem.",                            \
      "Once saved, the catalogue loads with your key.")                                                        \
    X(SetupInfoNext, 0, "Zadat klíč", "Enter the key")                                                         \
    X(MetadataSetupTitle, 0, "Nastavení katalogu", "Catalogue set-up")                                         \
    X(MetadataSetupDescription, 0,                                                                             \
      "Katalog filmů a seriálů potřebuje přístupový klíč TMDb. Můžete ho zadat v nastavení, nebo pokračovat "  \
      "bez něj.",                                                                                              \
      "The catalogue of films and series needs a TMDb access key. You can enter one in the settings or carry " \
      "on without it.")                                                                                        \
    X(MetadataSetupSettingsTitle, 0, "Otevřít nastavení", "Open the settings")                                 \
    X(MetadataSetupSettingsDescription, 0, "Klíč TMDb zadáte v nastavení.",                                    \
      "Enter a TMDb key in the settings.")                                                                     \
    X(MetadataSetupContinueTitle, 0, "Pokračovat bez klíče", "Continue without a key")                         \
    X(MetadataSetupContinueDescription, 0, "Na tuto otázku se aplikace už nezeptá.",                           \
      "The application will not ask this again.")                                                              \
    /* ---- backend: the notice screen and the pairing labels ---- */                                          \
    X(BackendRecordHeading, 0, "Než začnete", "Before you start")                                              \
    X(BackendRecordHint, 0, "Potvrďte, že jste upozornění přečetli.",                                          \
      "Please confirm that you have read this notice.")                                                        \
    X(BackendRecordAccept, 0, "Rozumím", "I understand")                                                       \
    X(BackendRecordAcceptFailed, 1, "Potvrzení se nepodařilo uložit: {0}",                                     \
      "The confirmation could not be stored: {0}")                                                             \
    X(PairingLabelTmdbApiKey, 0, "Klíč TMDb", "TMDb key")                                                      \
    X(PairingLabelSubtitleApiKey, 0, "Klíč služby titulků", "Subtitle service key")                            \
    X(PairingLabelSubtitleUserName, 0, "Uživatel služby titulků", "Subtitle service user")                     \
    X(PairingLabelSubtitlePassword, 0, "Heslo služby titulků", "Subtitle service password")                    \
    X(PairingLabelSourceUserName, 0, "Účet zdroje", "Source account")                                          \
    X(PairingLabelSourcePassword, 0, "Heslo zdroje", "Source password")                                        \
    X(PairingLabelUiLanguage, 0, "Jazyk aplikace", "Application language")                                     \
    X(PairingLabelSearchLanguage, 0, "Jazyk hledání", "Search language")                                       \
    X(PairingLabelTrackLanguage, 0, "Jazyk zvuku a titulků", "Audio and subtitle language")                    \
    X(PairingLabelSearchKind, 0, "Odsunout ve výsledcích", "Move down in the results")                         \
    X(PairingLabelSearchSuggestions, 0, "Návrhy při hledání", "Search suggestions")                            \
    X(PairingLabelSearchRelevanceOrder, 0, "Řadit výsledky podle shody", "Order results by relevance")         \
    X(PairingLabelNextItem, 0, "Přehrát další díl", "Play the next episode")                                   \
    X(PairingLabelSeekThumbnails, 0, "Náhledy při přetáčení", "Previews while seeking")                        \
    X(PairingLabelAcceleratedSeek, 0, "Zrychlené přetáčení", "Accelerated seeking")                            \
    X(PairingLabelDirectPlay, 0, "Přímé přehrání", "Direct play")                                              \
    X(PairingLabelDisplayModeSwitch, 0, "Přepínat režim obrazovky", "Switch the display mode")                 \
    X(PairingLabelHideWatched, 0, "Skrýt zhlédnuté díly", "Hide watched episodes")                             \
    X(PairingOptionOn, 0, "Zapnuto", "On")                                                                     \
    X(PairingOptionOff, 0, "Vypnuto", "Off")                                                                   \
    X(PairingOptionLanguageCs, 0, "Čeština", "Czech")                                                          \
    X(PairingOptionLanguageEn, 0, "Angličtina", "English")                                                     \
    X(PairingOptionSearchKind0, 0, "Nic", "Nothing")                                                           \
    X(PairingOptionSearchKind1, 0, "Záznamy z kina", "Camera recordings")                                      \
    X(PairingOptionSearchKind2, 0, "3D verze", "3-D releases")                                                 \
    X(PairingOptionSearchKind3, 0, "Ukázky a doplňky", "Samples and extras")                                   \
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
    X(JobStateFinishedMarked, 0, "Staženo a zhlédnuto", "Downloaded and watched")                              \
    /* ---- screen header ---- */                                                                              \
    X(HeaderNameYear, 2, "{0} ({1})", "{0} ({1})")                                                             \
    X(HeaderRunningTime, 1, "{0} min", "{0} min")                                                              \
    X(HeaderFirstRating, 1, "★ {0}", "★ {0}")                                                                  \
    X(HeaderSecondRating, 1, "{0} % diváků", "{0} % of viewers")                                               \
    X(HeaderRating, 1, "★ {0}", "★ {0}")                                                                       \
    X(HeaderGroup, 1, "Kolekce: {0}", "Collection: {0}")                                                       \
    X(HeaderSeasonEpisode, 2, "{0}. řada, {1}. díl", "Season {0}, episode {1}")                                \
    X(HeaderSeasonEpisodeName, 3, "{0}. řada, {1}. díl: {2}", "Season {0}, episode {1}: {2}")                  \
    X(HeaderAudioTracks, 1, "Zvuk: {0}", "Audio: {0}")                                                         \
    X(HeaderSubtitleTracks, 1, "Titulky: {0}", "Subtitles: {0}")                                               \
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
    X(JobStartFailed, 0, "Stahování se nepodařilo spustit.", "The download could not be started.")             \
    /* ---- main browse ---- */ \
    X(BrowseTitle, 0, "Tavro", "Tavro") \
    X(BrowseBackAgain, 0, "Pro odchod stiskněte Zpět ještě jednou", "Press Back again to leave") \
    X(BrowseRowSavedList, 0, "Můj seznam", "My list") \
    X(BrowseRowHistory, 0, "Rozkoukané", "Keep watching") \
    X(BrowseRowContinueWatching, 0, "Pokračovat ve sledování", "Continue watching") \
    X(BrowseRowRecentStreams, 0, "Naposledy přehrané", "Recently played") \
    X(BrowseRowJobs, 0, "Stahování", "Downloads") \
    X(BrowseRowCatalogueA, 0, "Populární filmy", "Popular films") \
    X(BrowseRowCatalogueB, 0, "Populární seriály", "Popular series") \
    X(BrowseRowCatalogueC, 0, "Nejlépe hodnocené", "Top rated") \
    X(BrowseRowCatalogueLanguage, 1, "Z oblasti: {0}", "From: {0}") \
    X(BrowseRowCatalogueE, 0, "Právě v kinech", "Now in cinemas") \
    X(BrowseRowCatalogueF, 0, "Brzy", "Coming soon") \
    X(BrowseRowCatalogueG, 0, "Nové seriály", "New series") \
    X(BrowseRowCatalogueH, 0, "Právě se vysílá", "On the air") \
    X(BrowseRowCatalogueI, 0, "Oblíbené seriály", "Favourite series") \
    X(BrowseRowCatalogueJ, 0, "Objevujte", "Discover") \
    X(BrowseRowRelated, 1, "Podobné jako {0}", "Because you watched {0}") \
    X(BrowseRowSearchHistory, 0, "Hledání", "Searches") \
    X(BrowseRowActions, 0, "Další možnosti", "More options") \
    X(BrowseActionCategoriesA, 0, "Filmy podle žánru", "Films by genre") \
    X(BrowseActionCategoriesB, 0, "Seriály podle žánru", "Series by genre") \
    X(BrowseActionRowsPage, 0, "Hledat v katalogu", "Search the catalogue") \
    X(BrowseActionSettings, 0, "Nastavení", "Settings") \
    X(BrowseNothingTitle, 0, "Zatím tu nic není", "Nothing to show yet") \
    X(BrowseNothingDetail, 0, "Vyhledejte pořad lupou nahoře nebo otevřete nastavení.", "Search for something with the magnifier above, or open the settings.") \
    X(BrowseLoadFailedTitle, 0, "Obsah se nepodařilo načíst", "The rows could not be loaded") \
    X(BrowseLoadFailedDetail, 0, "Zkuste to prosím později znovu.", "Please try again later.") \
    X(BrowseInProgressCaption, 2, "{0} · {1}", "{0} · {1}") \
    X(BrowseScreenMissing, 0, "Tato obrazovka zatím není k dispozici", "This screen is not available yet") \
    X(BrowseLanguageCs, 0, "Česko", "Czechia") \
    X(BrowseLanguageSk, 0, "Slovensko", "Slovakia") \
    X(BrowseLanguageEn, 0, "anglicky mluvící země", "English-speaking countries") \
    X(BrowseLanguageDe, 0, "Německo", "Germany") \
    X(BrowseLanguageFr, 0, "Francie", "France") \
    X(BrowseLanguageEs, 0, "Španělsko", "Spain")
