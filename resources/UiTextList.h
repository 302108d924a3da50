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
    X(CardMarkOneSubtitle, 1, "{0} · Zhlédnuto", "{0} · Watched")                                           \
    X(CardMarkTwoSubtitle, 1, "{0} · Rozkoukáno", "{0} · In progress")                              \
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
    X(BrowseLanguageEs, 0, "Španělsko", "Spain")                                                               \
    /* ---- guided settings: settings menu, pages, choices, operations, confirm, row steps, problem report ---- */ \
    X(SettingsMenuTitle, 0, "Nastavení", "Settings")                                                           \
    X(SettingsPagePlayback, 0, "Přehrávání", "Playback")                                                       \
    X(SettingsPagePlaybackDescription, 0, "Zvuk, další díl, vyrovnávací paměť a obraz", "Audio, next episode, buffering and picture") \
    X(SettingsPageHome, 0, "Hlavní obrazovka", "Main screen")                                                  \
    X(SettingsPageHomeDescription, 0, "Řádky, obrázky historie a hledání", "Rows, history artwork and search") \
    X(SettingsPageServices, 0, "Služby", "Services")                                                           \
    X(SettingsPageServicesDescription, 0, "Klíč TMDb a další služby", "The TMDb key and other services")       \
    X(SettingsPageMaintenance, 0, "Údržba", "Maintenance")                                                     \
    X(SettingsPageMaintenanceDescription, 0, "Úklid historie, mezipaměti a metadat", "Clean-up of history, caches and metadata") \
    X(SettingsPageProfile, 0, "Profil", "Profile")                                                             \
    X(SettingsPageAccount, 0, "Účet", "Account")                                                               \
    X(SettingsPageAccountDescription, 0, "Verze, hlášení problému a odhlášení", "Version, problem report and sign-out") \
    X(SettingsProfileRow, 1, "Aktuální profil: {0}", "Current profile: {0}")                                   \
    X(SettingsDefaultProfileName, 0, "Hlavní profil", "Main profile")                                          \
    X(SettingsAudioModeTitle, 0, "Zvukový výstup", "Audio output")                                             \
    X(SettingsAudioModeName0, 0, "Dekódovat v přístroji", "Decoded on this device")                            \
    X(SettingsAudioModeName1, 0, "Průchod Dolby do zesilovače", "Dolby pass-through to the amplifier")         \
    X(SettingsAudioModeName2, 0, "Průchod všech formátů do zesilovače", "Pass-through of all formats to the amplifier") \
    X(SettingsAudioModeDialogTitle, 0, "Jak posílat zvuk", "How to send the audio")                            \
    X(SettingsAudioModeOption0, 0, "Dekódovat v přístroji (hraje vždy)", "Decode on this device (always plays)") \
    X(SettingsAudioModeOption1, 0, "Posílat Dolby do zesilovače", "Send Dolby to the amplifier")               \
    X(SettingsAudioModeOption2, 0, "Posílat všechny formáty do zesilovače", "Send all formats to the amplifier") \
    X(SettingsAudioModeNoDigitalOutput, 0, "Přístroj nemá digitální zvukový výstup, zvuk nemusí hrát.", "This device has no digital audio output; the audio may stay silent.") \
    X(SettingsNextItemTitle, 0, "Další díl", "Next episode")                                                   \
    X(SettingsNextItemOn, 0, "Po konci dílu se nabídne další", "The next episode is offered when one ends")    \
    X(SettingsNextItemOff, 0, "Další díl se nenabízí", "The next episode is not offered")                      \
    X(SettingsEngineModeTitle, 0, "Vyrovnávací paměť streamu", "Stream buffer")                                \
    X(SettingsEngineModeFormat, 1, "Režim: {0}", "Mode: {0}")                                                  \
    X(SettingsEngineMode0, 0, "Výchozí přehrávače", "Player default")                                          \
    X(SettingsEngineMode1, 0, "Krátká (3 s)", "Short (3 s)")                                                   \
    X(SettingsEngineMode2, 0, "Střední (6 s)", "Medium (6 s)")                                                 \
    X(SettingsEngineMode3, 0, "Dlouhá (12 s)", "Long (12 s)")                                                  \
    X(SettingsEngineModeDialogTitle, 0, "Vyrovnávací paměť pro streamy", "Buffer for streams")                 \
    X(SettingsEngineModeSaved, 0, "Režim vyrovnávací paměti uložen", "Buffer mode saved")                      \
    X(SettingsPlayerStartTitle, 0, "Zrychlené přetáčení", "Accelerated seeking")                               \
    X(SettingsPlayerStartOn, 0, "Držené tlačítko přetáčí stále rychleji", "A held key seeks ever faster")      \
    X(SettingsPlayerStartOff, 0, "Přetáčení stálými kroky", "Seeking in steady steps")                         \
    X(SettingsPlaybackExtrasTitle, 0, "Náhledy při přetáčení", "Previews while seeking")                       \
    X(SettingsPlaybackExtrasOn, 0, "Nad časovou osou se ukazují náhledy", "Previews show above the seek bar")  \
    X(SettingsPlaybackExtrasOff, 0, "Bez náhledů", "No previews")                                              \
    X(SettingsDisplayModeTitle, 0, "Přepínat režim obrazovky", "Match the display mode")                       \
    X(SettingsDisplayModeOn, 0, "Obrazovka se přizpůsobí videu", "The display follows the video")              \
    X(SettingsDisplayModeOff, 0, "Obrazovka zůstává ve svém režimu", "The display keeps its mode")             \
    X(SettingsDirectPlayTitle, 0, "Přímé přehrání", "Direct play")                                             \
    X(SettingsDirectPlayOn, 0, "Soubor se přehraje hned", "A file plays at once")                              \
    X(SettingsDirectPlayOff, 0, "Před přehráním se ukáže nabídka", "A menu comes before playback")             \
    X(SettingsSearchKindTitle, 0, "Odsunout ve výsledcích", "Move down in the results")                        \
    X(SettingsSearchKindFormat, 1, "Odsunout: {0}", "Moved down: {0}")                                         \
    X(SettingsArtworkTitle, 0, "Obnovit obrázky historie", "Refresh the history artwork")                      \
    X(SettingsArtworkDescription, 0, "Znovu načte plakáty rozkoukaných titulů", "Loads the posters of the titles in progress again") \
    X(SettingsArtworkUnavailable, 0, "Vyhledávání titulů není k dispozici", "Title lookups are not available") \
    X(SettingsArtworkDone, 1, "Obrázky obnoveny: {0}", "Artwork refreshed: {0}")                               \
    X(SettingsRowsTitle, 0, "Řádky hlavní obrazovky", "Main screen rows")                                      \
    X(SettingsRowsDescription, 0, "Které řádky a karty se ukazují", "Which rows and cards are shown")          \
    X(SettingsSearchCacheTitle, 0, "Mezipaměť hledání", "Search cache")                                        \
    X(SettingsSearchCacheCount, 1, "Uložená hledání: {0}; vymazat", "Stored searches: {0}; clear them")        \
    X(SettingsSearchCacheEmpty, 0, "Prázdná", "Empty")                                                         \
    X(SettingsSearchCacheCleared, 1, "Vymazaná hledání: {0}", "Searches cleared: {0}")                         \
    X(SettingsSearchCacheNothing, 0, "Nebylo co mazat", "There was nothing to clear")                          \
    X(SettingsSearchSwitchTitle, 0, "Řadit výsledky podle shody", "Order results by relevance")                \
    X(SettingsSearchSwitchOn, 0, "Nejbližší výsledky jsou nahoře", "The closest results come first")           \
    X(SettingsSearchSwitchOff, 0, "Výsledky v pořadí zdroje", "Results in the source's order")                 \
    X(SettingsSuggestionsTitle, 0, "Návrhy při hledání", "Search suggestions")                                 \
    X(SettingsSuggestionsOn, 0, "Při psaní se nabízejí návrhy", "Suggestions appear while typing")             \
    X(SettingsSuggestionsOff, 0, "Bez návrhů", "No suggestions")                                               \
    X(SettingsMetadataKeyTitle, 0, "Klíč TMDb", "TMDb key")                                                    \
    X(SettingsMetadataKeySet, 0, "Klíč je uložen", "A key is stored")                                          \
    X(SettingsMetadataKeyMissing, 0, "Klíč chybí; katalog bez něj neukáže nic nového", "No key; the catalogue shows nothing new without one") \
    X(SettingsSearchHistoryTitle, 0, "Uklidit historii hledání", "Clean up the search history")                \
    X(SettingsSearchHistoryDescription, 0, "Odstraní uložené dotazy hledání", "Removes the stored search queries") \
    X(SettingsSearchHistoryDone, 0, "Historie hledání uklizena", "Search history cleaned up")                  \
    X(SettingsSourceDataATitle, 0, "Vymazat historii sledování", "Clear the viewing history")                  \
    X(SettingsSourceDataADescription, 0, "Seznam uložených zůstane", "The saved list stays")                   \
    X(SettingsSourceDataAQuestion, 0, "Opravdu vymazat celou historii sledování?", "Clear the whole viewing history?") \
    X(SettingsSourceDataADone, 0, "Historie sledování vymazána", "Viewing history cleared")                    \
    X(SettingsCleanUpConfirm, 0, "Vymazat", "Clear")                                                           \
    X(SettingsMetadataResetTitle, 0, "Obnovit metadata", "Reset the metadata")                                 \
    X(SettingsMetadataResetDescription, 0, "Zahodí uložené údaje o titulech a naučené shody", "Drops the stored title data and the learnt matches") \
    X(SettingsMetadataResetDone, 0, "Metadata obnovena", "Metadata reset")                                     \
    X(SettingsCacheFilesTitle, 0, "Vymazat dočasné soubory", "Clear the temporary files")                      \
    X(SettingsCacheFilesDescription, 0, "Obrázky, stažené titulky a balíčky aktualizací", "Images, downloaded subtitles and update packages") \
    X(SettingsCacheFilesCleaned, 2, "Odstraněno souborů: {0} ({1})", "Files removed: {0} ({1})")               \
    X(SettingsCacheFilesNothing, 0, "Nebylo co mazat", "There was nothing to clear")                           \
    X(SettingsSourceDataBTitle, 0, "Vyprázdnit seznam uložených", "Empty the saved list")                      \
    X(SettingsSourceDataBDescription, 0, "Odstraní všechny tituly ze seznamu uložených", "Removes every title from the saved list") \
    X(SettingsSourceDataBDone, 0, "Seznam uložených vyprázdněn", "Saved list emptied")                         \
    X(SettingsProfileHistoryTitle, 0, "Vymazat historii profilu", "Clear this profile's history")              \
    X(SettingsProfileHistoryDescription, 0, "Sledování a hledání aktuálního profilu", "Viewing and searches of the current profile") \
    X(SettingsProfileHistoryQuestion, 0, "Vymazat historii sledování a hledání tohoto profilu?", "Clear this profile's viewing and search history?") \
    X(SettingsProfileHistoryConfirm, 0, "Vymazat historii", "Clear the history")                               \
    X(SettingsProfileHistoryDone, 0, "Historie profilu vymazána", "Profile history cleared")                   \
    X(SettingsOperationFailed, 1, "Operace se nepodařila: {0}", "The operation failed: {0}")                   \
    X(SettingsHistoryFailed, 1, "Historii se nepodařilo vymazat: {0}", "The history could not be cleared: {0}") \
    X(SettingsSettingFailed, 1, "Nastavení se nepodařilo uložit: {0}", "The setting could not be stored: {0}") \
    X(SettingsRowSaveFailed, 1, "Řádek se nepodařilo uložit: {0}", "The row could not be stored: {0}")         \
    X(SettingsLockDelayTitle, 0, "Zamknout profil po", "Lock the profile after")                               \
    X(SettingsLockDelayNone, 0, "Nezamykat", "Never lock")                                                     \
    X(SettingsLockDelayHour, 0, "1 hodině na pozadí", "1 hour in the background")                              \
    X(SettingsLockDelayMinutes, 1, "{0} min na pozadí", "{0} min in the background")                           \
    X(SettingsVersionTitle, 0, "Verze a aktualizace", "Version and update")                                    \
    X(SettingsVersionFormat, 1, "Verze {0}; hledat aktualizaci", "Version {0}; look for an update")            \
    X(SettingsRecordsTitle, 0, "Záznamy instalace", "Installation records")                                    \
    X(SettingsRecordsDescription, 0, "Co o této instalaci vede server", "What the server keeps about this installation") \
    X(SettingsRecordsNone, 0, "Žádné záznamy", "No records")                                                   \
    X(SettingsFeedbackRowTitle, 0, "Nahlásit problém", "Report a problem")                                     \
    X(SettingsFeedbackRowDescription, 0, "Pošle zprávu vývojářům", "Sends a message to the developers")        \
    X(SettingsSignOutTitle, 0, "Odhlásit se", "Sign out")                                                      \
    X(SettingsSignOutDescription, 0, "Odhlásí účet zdroje a začne znovu přihlášením", "Signs the source account out and starts again at the sign-in") \
    X(ConfirmTitle, 0, "Potvrzení", "Confirmation")                                                            \
    X(ConfirmDefault, 0, "Potvrdit", "Confirm")                                                                \
    X(RowTableTitle, 0, "Řádky hlavní obrazovky", "Main screen rows")                                          \
    X(RowTableDescription, 0, "Zaškrtnuté řádky a karty se ukazují.", "Checked rows and cards are shown.")     \
    X(RowTitleSavedList, 0, "Uložené", "Saved")                                                                \
    X(RowDescriptionSavedList, 0, "Tituly na seznamu uložených", "Titles on the saved list")                   \
    X(RowTitleHistory, 0, "Historie", "History")                                                               \
    X(RowDescriptionHistory, 0, "Naposledy přehrané soubory", "Files played last")                             \
    X(RowTitleContinueWatching, 0, "Pokračovat ve sledování", "Continue watching")                             \
    X(RowDescriptionContinueWatching, 0, "Rozkoukané tituly", "Titles in progress")                            \
    X(RowTitleRecentStreams, 0, "Poslední streamy", "Recent streams")                                          \
    X(RowDescriptionRecentStreams, 0, "Naposledy hledané streamy", "Streams searched last")                    \
    X(RowTitleJobs, 0, "Stahování", "Downloads")                                                               \
    X(RowDescriptionJobs, 0, "Úlohy na pozadí", "Background jobs")                                             \
    X(RowTitleCatalogueA, 0, "Katalog: populární filmy", "Catalogue: popular films")                           \
    X(RowDescriptionCatalogueA, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueB, 0, "Katalog: nejlépe hodnocené", "Catalogue: top rated")                             \
    X(RowDescriptionCatalogueB, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueC, 0, "Katalog: v kinech", "Catalogue: in cinemas")                                     \
    X(RowDescriptionCatalogueC, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueLanguage, 0, "Katalog: ve vašem jazyce", "Catalogue: in your language")                 \
    X(RowDescriptionCatalogueLanguage, 0, "Tituly v jazyce hledání", "Titles in the search language")          \
    X(RowTitleCatalogueE, 0, "Katalog: populární seriály", "Catalogue: popular series")                        \
    X(RowDescriptionCatalogueE, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueF, 0, "Katalog: nejlépe hodnocené seriály", "Catalogue: top rated series")              \
    X(RowDescriptionCatalogueF, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueG, 0, "Katalog: právě vysílané", "Catalogue: on the air")                               \
    X(RowDescriptionCatalogueG, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueH, 0, "Katalog: novinky", "Catalogue: new")                                             \
    X(RowDescriptionCatalogueH, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueI, 0, "Katalog: trendy", "Catalogue: trending")                                         \
    X(RowDescriptionCatalogueI, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleCatalogueJ, 0, "Katalog: připravované", "Catalogue: upcoming")                                   \
    X(RowDescriptionCatalogueJ, 0, "Řádek katalogu", "A catalogue row")                                        \
    X(RowTitleRelated, 0, "Podobné tituly", "Related titles")                                                  \
    X(RowDescriptionRelated, 0, "Podle toho, co jste sledovali", "From what you watched")                      \
    X(RowTitleSearchHistory, 0, "Hledané", "Searched")                                                         \
    X(RowDescriptionSearchHistory, 0, "Dotazy z historie hledání", "Queries of the search history")            \
    X(RowTitleCategoriesA, 0, "Karta: filmy podle žánru", "Card: films by genre")                              \
    X(RowDescriptionCategoriesA, 0, "Karta řádku akcí", "A card of the actions row")                           \
    X(RowTitleCategoriesB, 0, "Karta: seriály podle žánru", "Card: series by genre")                           \
    X(RowDescriptionCategoriesB, 0, "Karta řádku akcí", "A card of the actions row")                           \
    X(RowTitleRowsPage, 0, "Karta: všechny řádky", "Card: all rows")                                           \
    X(RowDescriptionRowsPage, 0, "Karta řádku akcí", "A card of the actions row")                              \
    X(RowOptionsShown, 0, "Zobrazit řádek", "Show the row")                                                    \
    X(RowOptionsShownDescription, 0, "Zaškrtnutý řádek se ukazuje", "A checked row is shown")                  \
    X(RowOptionsUp, 0, "Posunout nahoru", "Move up")                                                           \
    X(RowOptionsDown, 0, "Posunout dolů", "Move down")                                                         \
    X(RowOptionsAll, 0, "Všechny řádky", "All rows")                                                           \
    X(RowOptionsAllDescription, 0, "Zobrazit nebo skrýt kterýkoli řádek", "Show or hide any row")              \
    X(RowOptionsPosition, 2, "Místo {0} z {1}", "Place {0} of {1}")                                            \
    X(RowOptionsNoPosition, 0, "Řádek nemá místo v pořadí", "The row has no place in the order")               \
    X(FeedbackTitle, 0, "Nahlásit problém", "Report a problem")                                                \
    X(FeedbackDescription, 0, "Popište, co se stalo; odpovíme na uvedený e-mail.", "Describe what happened; we answer to the e-mail given.") \
    X(FeedbackContactLabel, 0, "Váš e-mail", "Your e-mail")                                                    \
    X(FeedbackContactHint, 0, "jmeno@example.com", "name@example.com")                                         \
    X(FeedbackMessageLabel, 0, "Zpráva", "Message")                                                            \
    X(FeedbackMessageHint, 0, "Co se stalo?", "What happened?")                                                \
    X(FeedbackIncludeTitle, 0, "Přiložit diagnostiku", "Attach diagnostics")                                   \
    X(FeedbackIncludeDescription, 0, "Výňatek záznamu bez hesel a adres", "A log excerpt without passwords and addresses") \
    X(FeedbackShowTitle, 0, "Ukázat diagnostiku", "Show the diagnostics")                                      \
    X(FeedbackShowDescription, 0, "Co se přiloží", "What would be attached")                                   \
    X(FeedbackNoDiagnostics, 0, "Žádná diagnostika není k dispozici.", "No diagnostics are available.")        \
    X(FeedbackSend, 0, "Odeslat", "Send")                                                                      \
    X(FeedbackSending, 0, "Odesílá se…", "Sending…")                                                           \
    X(FeedbackSent, 1, "Odesláno, číslo hlášení {0}", "Sent, report number {0}")                               \
    X(FeedbackSentNoNumber, 0, "Hlášení odesláno", "Report sent")                                              \
    X(FeedbackSendFailed, 0, "Hlášení se nepodařilo odeslat", "The report could not be sent")                  \
    X(FeedbackRateLimited, 0, "Příliš mnoho hlášení, zkuste to později", "Too many reports; please try later") \
    X(FeedbackCannotSend, 0, "Hlášení teď nelze odeslat", "The report cannot be sent now")                     \
    X(FeedbackInvalidContact, 0, "Zadejte platný e-mail", "Please enter a valid e-mail address")               \
    X(FeedbackMessageRequired, 0, "Napište zprávu", "Please write a message")                                  \
    /* ---- stream search ---- */                                                                             \
    X(SearchSuggestionsHeading, 0, "Návrhy", "Suggestions") \
    X(SearchNoResultsTitle, 0, "Nic nenalezeno", "Nothing found") \
    X(SearchNoResultsMessage, 0, "Zkuste jiný text nebo méně filtrů.", "Try another text or fewer filters.") \
    X(SearchTryingAlternative, 2, "Pro „{0}“ nic, zkouším „{1}“", "Nothing for “{0}”, trying “{1}”") \
    X(SearchFileCount, 1, "{0} souborů", "{0} files") \
    X(SearchResultsHeader, 2, "„{0}“ · {1}", "“{0}” · {1}") \
    X(SearchStripLanguage, 1, "Jazyk: {0}", "Language: {0}") \
    X(SearchStripResolution, 1, "Rozlišení: {0}", "Resolution: {0}") \
    X(SearchStripCodec, 1, "Kodek: {0}", "Codec: {0}") \
    X(SearchStripHdr, 1, "HDR: {0}", "HDR: {0}") \
    X(SearchStripSort, 1, "Řazení: {0}", "Sort: {0}") \
    X(SearchMenuLanguage, 1, "Jazyk zvuku: {0}", "Audio language: {0}") \
    X(SearchMenuResolution, 1, "Nejnižší rozlišení: {0}", "Minimum resolution: {0}") \
    X(SearchMenuCodec, 1, "Video kodek: {0}", "Video codec: {0}") \
    X(SearchMenuHdr, 1, "Jen HDR: {0}", "HDR only: {0}") \
    X(SearchMenuSort, 1, "Seřadit: {0}", "Order: {0}") \
    X(SearchAnyLanguage, 0, "Jakýkoli jazyk", "Any language") \
    X(SearchAnyResolution, 0, "Jakékoli rozlišení", "Any resolution") \
    X(SearchAnyCodec, 0, "Jakýkoli kodek", "Any codec") \
    X(SearchOn, 0, "zapnuto", "on") \
    X(SearchOff, 0, "vypnuto", "off") \
    X(SearchSortSource, 0, "Jak přišly", "As found") \
    X(SearchSortHighest, 0, "Nejvyšší rozlišení", "Highest resolution") \
    X(SearchSortLowest, 0, "Nejnižší rozlišení", "Lowest resolution") \
    X(SearchSortCodec, 0, "Nejlepší kodek", "Best codec") \
    X(SearchSortConfirm, 1, "Řazení: {0}", "Sorted: {0}") \
    X(SearchFilterMenuTitle, 0, "Filtry a řazení", "Filters and order") \
    X(SearchLanguageTitle, 0, "Jazyk zvuku", "Audio language") \
    X(SearchResolutionTitle, 0, "Nejnižší rozlišení", "Minimum resolution") \
    X(SearchCodecTitle, 0, "Video kodek", "Video codec") \
    X(SearchHdrTitle, 0, "Jen HDR", "HDR only") \
    X(SearchSortTitle, 0, "Řazení", "Order") \
    X(SearchResolution720, 0, "HD (720p)", "HD (720p)") \
    X(SearchResolution1080, 0, "Full HD (1080p)", "Full HD (1080p)") \
    X(SearchResolution2160, 0, "4K (2160p)", "4K (2160p)") \
    X(PlayDirectProgress, 0, "Hledám soubor k přehrání…", "Looking for a file to play…") \
    X(PlaySearchFailed, 0, "Hledání souborů se nepovedlo", "The file search failed") \
    X(PlayNoMatchingFile, 0, "Žádný soubor neodpovídá titulu", "No file matches the title") \
    X(SearchHttpFailurePrefix, 0, "Chyba spojení: ", "Network error: ") \
    X(SearchSourceFailurePrefix, 0, "Chyba zdroje: ", "Source error: ")                                        \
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
      "The video could not be loaded. Please check the internet connection.") \
    /* ---- catalogue ---- */ \
    X(TitleGridRelatedHeadline, 1, "Podobné tituly: {0}", "Related titles: {0}") \
    X(TitleGridEmptyTitle, 0, "Žádné podobné tituly", "No related titles") \
    X(TitleGridEmptyDetail, 0, "K tomuto titulu katalog nic podobného nenabízí.", "The catalogue has nothing related to this title.") \
    X(TitleGridEmptyGroupTitle, 0, "Kolekce je prázdná", "The collection is empty") \
    X(TitleGridEmptyGroupDetail, 0, "Katalog k této kolekci nemá žádné tituly.", "The catalogue has no titles for this collection.") \
    X(TitleGridEmptyCreditTitle, 0, "Žádné tituly", "No titles") \
    X(TitleGridEmptyCreditDetail, 0, "Katalog k této osobě nemá žádné tituly.", "The catalogue has no titles for this person.") \
    X(TitleMenuCountriesLabel, 0, "Země", "Countries") \
    X(TitleMenuLanguagesLabel, 0, "Jazyky", "Languages") \
    X(TitleMenuGenresLabel, 0, "Žánry", "Genres") \
    X(TitleMenuGroupTitles, 1, "Tituly kolekce {0}", "Titles of the collection {0}") \
    X(TitleMenuDetailsUnavailable, 0, "Podrobnosti o titulu nejsou k dispozici.", "The title's details are not available.") \
    X(TitleLinksDetails, 0, "Podrobnosti", "Details") \
    X(TitleLinksTrailer, 0, "Upoutávka", "Trailer") \
    X(TitleLinksLookingForTrailer, 0, "Hledám upoutávku…", "Looking for the trailer…") \
    X(TitleLinksTrailerTitle, 2, "{0} – {1}", "{0} – {1}") \
    X(TitleLinksTrailerTitleShort, 1, "{0} – upoutávka", "{0} – trailer") \
    X(TitleLinksOpeningBrowser, 0, "Otevírám prohlížeč…", "Opening the browser…") \
    X(TitleLinksNoBrowser, 0, "Není k dispozici žádný prohlížeč", "No browser is available") \
    X(CatalogueOptionTitleGrid, 0, "Podobné tituly", "Related titles") \
    X(CatalogueOptionStreamSearch, 0, "Hledat soubory", "Search for files") \
    X(CatalogueOptionTitleAction, 0, "Zapomenout výsledek hledání", "Forget the search result") \
    X(CatalogueOptionMark, 0, "Přidat do seznamu", "Add to the list") \
    X(CatalogueOptionUnmark, 0, "Odebrat ze seznamu", "Remove from the list") \
    X(CatalogueUnmarkConfirmTitle, 0, "Odebrat ze seznamu?", "Remove from the list?") \
    X(CatalogueUnmarkConfirmMessage, 1, "Titul {0} bude odebrán ze seznamu i z historie sledování.", "{0} will be removed from the list and the viewing history.") \
    X(CatalogueUnmarkConfirmButton, 0, "Odebrat", "Remove") \
    X(CatalogueMarkedToast, 0, "Přidáno do seznamu", "Added to the list") \
    X(CatalogueUnmarkedToast, 0, "Odebráno ze seznamu", "Removed from the list") \
    X(CatalogueActionFailed, 0, "Akce se nepovedla, zkuste to prosím znovu", "The action failed, please try again") \
    /* ---- main browse card menus ---- */ \
    X(BrowseMenuPlay, 0, "Přehrát", "Play") \
    X(BrowseMenuPlayFromStart, 0, "Přehrát od začátku", "Play from the beginning") \
    X(BrowseMenuWatchAgain, 0, "Pustit znovu od začátku", "Watch again from the beginning") \
    X(BrowseMenuPlayWatched, 0, "Přehrát od posledního místa", "Play from where it stopped") \
    X(BrowseMenuMarkWatched, 0, "Označit jako zhlédnuté", "Mark as watched") \
    X(BrowseMenuMarkUnwatched, 0, "Označit jako nezhlédnuté", "Mark as not watched") \
    X(BrowseMenuChooseTitle, 0, "Vybrat titul", "Choose the title") \
    X(BrowseMenuClearTitle, 0, "Zrušit přiřazený titul", "Clear the title") \
    X(BrowseMenuRefreshTitle, 0, "Obnovit údaje titulu", "Refresh the title") \
    X(BrowseMenuSearchTitle, 0, "Hledat titul", "Search for the title") \
    X(BrowseMenuNextEpisode, 0, "Další díl", "Next episode") \
    X(BrowseMenuPreviousEpisode, 0, "Předchozí díl", "Previous episode") \
    X(BrowseMenuNextSeason, 0, "Další řada", "Next season") \
    X(BrowseMenuPreviousSeason, 0, "Předchozí řada", "Previous season") \
    X(BrowseMenuDeleteHistory, 0, "Smazat z historie", "Delete from the history") \
    X(BrowseMenuDeleteSaved, 0, "Odebrat ze seznamu", "Remove from the list") \
    X(BrowseMenuDeleteTitle, 0, "Smazat?", "Delete?") \
    X(BrowseMenuDeleteConfirm, 0, "Smazat", "Delete") \
    X(BrowseMenuDeleteHistoryMessage, 1, "{0} bude smazán z historie sledování.", "{0} will be deleted from the viewing history.") \
    X(BrowseMenuDeleteSavedMessage, 1, "{0} bude odebrán z vašeho seznamu.", "{0} will be removed from your list.") \
    X(BrowseMenuDeleteSearch, 0, "Smazat hledání", "Delete the search") \
    X(BrowseMenuDeleteSearchTitle, 0, "Smazat hledání?", "Delete the search?") \
    X(BrowseMenuDeleteSearchMessage, 1, "Hledání „{0}“ bude smazáno.", "The search \"{0}\" will be deleted.") \
    X(BrowseTitleCleared, 1, "Titul u {0} byl zrušen", "The title of {0} was cleared") \
    X(BrowseSavedRemoved, 0, "Odebráno ze seznamu", "Removed from the list") \
    X(BrowseEntrySaveFailed, 0, "Změnu se nepodařilo uložit", "The change could not be saved") \
    X(BrowseJobPause, 0, "Pozastavit", "Pause") \
    X(BrowseJobResume, 0, "Pokračovat", "Resume") \
    X(BrowseJobRemove, 0, "Odstranit", "Remove") \
    X(BrowseJobRemoveTitle, 0, "Odstranit stahování?", "Remove the download?") \
    X(BrowseJobRemoveMessage, 1, "Stahování {0} bude zrušeno a stažený soubor smazán.", "The download of {0} will be cancelled and the downloaded file deleted.") \
    X(BrowseJobPaused, 0, "Stahování pozastaveno", "Download paused") \
    X(BrowseJobResumed, 0, "Stahování pokračuje", "Download resumed") \
    X(BrowseJobNotResumed, 0, "Stahování se nepodařilo obnovit", "The download could not be resumed") \
    X(BrowseJobRemoved, 0, "Stahování odstraněno", "Download removed")                                         \
    /* ---- player: reactions, keys, options menu, tracks ---- */ \
    X(PlayerPlayingGlyph, 0, "‖", "‖") \
    X(PlayerBuffering, 0, "Načítám data…", "Buffering…") \
    X(PlayerPlaybackError, 0, "Přehrávání se přerušilo chybou.", "Playback stopped with an error.") \
    X(PlayerRemainingHoursMinutes, 2, "zbývá {0} h {1} min", "{0} h {1} min left") \
    X(PlayerRemainingHours, 1, "zbývá {0} h", "{0} h left") \
    X(PlayerRemainingMinutes, 1, "zbývá {0} min", "{0} min left") \
    X(PlayerEndsAt, 1, "konec v {0}", "ends at {0}") \
    X(PlayerRuntime, 1, "{0} min", "{0} min") \
    X(PlayerRatingFirst, 1, "Hodnocení {0}", "Rating {0}") \
    X(PlayerRatingSecond, 1, "Diváci {0}", "Audience {0}") \
    X(PlayerRatingFallback, 1, "★ {0}", "★ {0}") \
    X(PlayerUnsupportedFormat, 1, "Displej možná neumí zobrazit {0}.", "The display may not show {0}.") \
    X(PlayerTryOtherSource, 0, "Zkusit jiný zdroj", "Try another source") \
    X(PlayerReloadHere, 0, "Načíst znovu tady", "Reload here") \
    X(PlayerLeave, 0, "Odejít", "Leave") \
    X(PlayerSeekStepSeconds, 1, "{0} s", "{0} s") \
    X(PlayerSeekStepMinutes, 1, "{0} min", "{0} min") \
    X(PlayerSeekPreview, 2, "skok {0} → {1}", "step {0} → {1}") \
    X(PlayerOptionsTitle, 0, "Možnosti přehrávání", "Playback options") \
    X(PlayerRestart, 0, "Přehrát od začátku", "Play from the beginning") \
    X(PlayerAudioTrack, 0, "Zvuková stopa", "Audio track") \
    X(PlayerSubtitles, 0, "Titulky", "Subtitles") \
    X(PlayerChapters, 0, "Kapitoly", "Chapters") \
    X(PlayerPassthroughFormat, 1, "Průchod zvuku: {0}", "Audio pass-through: {0}") \
    X(PlayerPassthroughOff, 0, "vypnuto", "off") \
    X(PlayerPassthroughAuto, 0, "podle souboru", "by file") \
    X(PlayerPassthroughAlways, 0, "vždy", "always") \
    X(PlayerPassthroughPickerTitle, 0, "Průchod zvuku", "Audio pass-through") \
    X(PlayerPassthroughChanged, 1, "Průchod zvuku: {0}. Načítám znovu…", "Audio pass-through: {0}. Reloading…") \
    X(PlayerSpeedFormat, 1, "Rychlost: {0}", "Speed: {0}") \
    X(PlayerSpeedUnavailable, 0, "Rychlost nelze měnit", "Speed cannot be changed") \
    X(PlayerSpeedLocked, 0, "Při průchodu zvuku do zesilovače nelze rychlost přehrávání měnit.", "While the audio passes through to the receiver the speed cannot be changed.") \
    X(PlayerRatePickerTitle, 0, "Rychlost přehrávání", "Playback speed") \
    X(PlayerAutoNextFormat, 1, "Další díl automaticky: {0}", "Next episode automatically: {0}") \
    X(PlayerOn, 0, "zapnuto", "on") \
    X(PlayerOff, 0, "vypnuto", "off") \
    X(PlayerSubtitleSearch, 0, "Hledat titulky", "Search subtitles") \
    X(PlayerSubtitleSearchOther, 0, "Hledat jiné titulky", "Search other subtitles") \
    X(PlayerSubtitleDelay, 0, "Posun titulků", "Subtitle delay") \
    X(PlayerSubtitleDelayValue, 1, "Posun titulků: {0}", "Subtitle delay: {0}") \
    X(PlayerSubtitleDelayTitle, 0, "Posun titulků", "Subtitle delay") \
    X(PlayerSubtitleDelayDecrease, 0, "Dříve o 0,5 s", "0.5 s earlier") \
    X(PlayerSubtitleDelayReset, 0, "Bez posunu", "No delay") \
    X(PlayerSubtitleDelayIncrease, 0, "Později o 0,5 s", "0.5 s later") \
    X(PlayerAudioDelay, 0, "Posun zvuku", "Audio delay") \
    X(PlayerAudioDelayValue, 1, "Posun zvuku: {0}", "Audio delay: {0}") \
    X(PlayerAudioDelayTitle, 0, "Posun zvuku", "Audio delay") \
    X(PlayerAudioDelayDecrease, 0, "Dříve o 50 ms", "50 ms earlier") \
    X(PlayerAudioDelayReset, 0, "Bez posunu", "No delay") \
    X(PlayerAudioDelayIncrease, 0, "Později o 50 ms", "50 ms later") \
    X(PlayerScaleFormat, 1, "Obraz: {0}", "Picture: {0}") \
    X(PlayerScaleDefault, 0, "přizpůsobit", "fit") \
    X(PlayerScaleFill, 0, "vyplnit obrazovku", "fill the screen") \
    X(PlayerScaleWide, 0, "roztáhnout na 16:9", "stretch to 16:9") \
    X(PlayerScaleStandard, 0, "roztáhnout na 4:3", "stretch to 4:3") \
    X(PlayerScaleOriginal, 0, "původní velikost", "original size") \
    X(PlayerScalePickerTitle, 0, "Obraz", "Picture") \
    X(PlayerChapterPickerTitle, 0, "Kapitoly", "Chapters") \
    X(PlayerChapterFormat, 2, "{0}  {1}", "{0}  {1}") \
    X(PlayerNextEpisodeSearch, 0, "Hledat další díl", "Find the next episode") \
    X(PlayerPreviousEpisodeSearch, 0, "Hledat předchozí díl", "Find the previous episode") \
    X(PlayerNextSeasonSearch, 0, "Hledat další řadu", "Find the next season") \
    X(PlayerPreviousSeasonSearch, 0, "Hledat předchozí řadu", "Find the previous season") \
    X(PlayerDetails, 0, "Podrobnosti", "Details") \
    X(PlayerNoDetails, 0, "Podrobnosti nejsou k dispozici.", "No details are available.") \
    X(PlayerNothingToChoose, 0, "Není z čeho vybírat.", "There is nothing to choose from.") \
    X(PlayerTrackOff, 0, "Vypnuto", "Off") \
    X(PlayerTrackNumber, 1, "Stopa {0}", "Track {0}") \
    X(PlayerPlusSign, 0, "+", "+") \
    X(PlayerMinusSign, 0, "−", "−") \
    X(PlayerSecondsFormat, 1, "{0} s", "{0} s") \
    X(PlayerMillisecondsFormat, 1, "{0} ms", "{0} ms") \
    X(PlayerSummaryOpen, 0, " (", " (") \
    X(PlayerSummaryClose, 0, ")", ")") \
    X(PlayerSummarySeparator, 0, ", ", ", ") \
    X(PlayerAudioTracksLine, 1, "Zvukové stopy: {0}", "Audio tracks: {0}") \
    X(PlayerSubtitleTracksLine, 1, "Titulky: {0}", "Subtitles: {0}") \
    X(PlayerLineSeparator, 0, "\n", "\n")                                                                      \
    /* ---- profiles ---- */ \
    X(ProfileUnlockTitle, 1, "PIN profilu {0}", "PIN of {0}") \
    X(ProfileUnlockEnterMessage, 0, "Profil je chráněný PINem. Zadejte jej.", "This profile is protected by a PIN. Enter it.") \
    X(ProfileUnlockSettingsMessage, 0, "Nastavení profilu otevřete jeho PINem.", "Enter the profile's PIN to open its settings.") \
    X(ProfileForgotPin, 0, "Zapomenutý PIN", "Forgotten PIN") \
    X(ProfileInvalidPin, 0, "PIN má čtyři číslice.", "A PIN has four digits.") \
    X(ProfileWrongPin, 0, "Nesprávný PIN. Zkuste to znovu.", "Wrong PIN. Try again.") \
    X(ProfileLockout, 1, "Příliš mnoho pokusů. Zkuste to za {0} s.", "Too many attempts. Try again in {0} s.") \
    X(ProfileLockoutAlt, 1, "Nesprávný PIN. Zadávání je zamčené na {0} s.", "Wrong PIN. PIN entry is locked for {0} s.") \
    X(ProfileAuthorizerTitle, 0, "PIN rodičovského profilu", "PIN of a parent profile") \
    X(ProfileLeavingMessage, 1, "Profil {0} opustíte s PINem profilu bez věkového omezení.", "To leave the profile {0}, enter the PIN of a profile without an age limit.") \
    X(ProfileNewPinTitle, 1, "Nový PIN profilu {0}", "New PIN for {0}") \
    X(ProfileEnterNewPin, 0, "Zadejte nový čtyřmístný PIN.", "Enter a new four-digit PIN.") \
    X(ProfileRepeatPin, 0, "Zadejte PIN ještě jednou.", "Enter the PIN once more.") \
    X(ProfilePinsDiffer, 0, "Zadané PINy se liší. Nic se nezměnilo.", "The two PINs differ. Nothing was changed.") \
    X(ProfilePinSet, 0, "PIN nastaven", "PIN set") \
    X(ProfileNoAccount, 0, "Na zařízení není přihlášený žádný účet.", "No account is signed in on this device.") \
    X(ProfileAccountPasswordTitle, 0, "Heslo účtu", "Account password") \
    X(ProfileAccountPasswordMessage, 2, "Zadejte heslo účtu {0}, PIN profilu {1} se tím odstraní.", "Enter the password of the account {0} to remove the PIN of {1}.") \
    X(ProfilePasswordHint, 0, "Heslo", "Password") \
    X(ProfilePasswordConfirm, 0, "Potvrdit", "Confirm") \
    X(ProfileResetFailed, 0, "Heslo nebylo přijato. PIN zůstává.", "The password was not accepted. The PIN stays.") \
    X(ProfilePinRemovedFormat, 1, "PIN profilu {0} byl odstraněn.", "The PIN of {0} was removed.") \
    X(ProfileChooserTitle, 0, "Kdo se dívá?", "Who is watching?") \
    X(ProfileChooserDescription, 0, "Vyberte svůj profil.", "Choose your profile.") \
    X(ProfileChooserBreadcrumb, 0, "Profily", "Profiles") \
    X(ProfileChooseFailed, 1, "Profil nelze vybrat: {0}", "The profile could not be chosen: {0}") \
    X(ProfileNameLabel, 0, "Jméno", "Name") \
    X(ProfilePictureLabel, 0, "Obrázek", "Picture") \
    X(ProfileNoPicture, 0, "Bez obrázku (počáteční písmeno)", "No picture (initial letter)") \
    X(ProfileCreateLabel, 0, "Vytvořit profil", "Create the profile") \
    X(ProfileNewTitle, 0, "Nový profil", "New profile") \
    X(ProfileNewDescription, 0, "Jméno, obrázek a barva nového profilu.", "Name, picture and colour of the new profile.") \
    X(ProfilesBreadcrumb, 0, "Profily", "Profiles") \
    X(ProfileNameRequired, 0, "Zadejte jméno profilu.", "Enter the profile's name.") \
    X(ProfileCreated, 1, "Profil {0} vytvořen", "Profile {0} created") \
    X(ProfileCreateFailed, 1, "Profil nelze vytvořit: {0}", "The profile could not be created: {0}") \
    X(ProfilePinLabel, 0, "PIN", "PIN") \
    X(ProfileAgeLimitLabel, 0, "Věkové omezení", "Age limit") \
    X(ProfileSettingsTitle, 0, "Nastavení profilu", "Profile settings") \
    X(ProfileSettingsDescription, 0, "Jméno, obrázek, PIN, věkové omezení a barva. PIN a omezení platí hned, ostatní po uložení.", "Name, picture, PIN, age limit and colour. PIN and limit apply at once, the rest when saved.") \
    X(ProfileSaveLabel, 0, "Uložit", "Save") \
    X(ProfileUseLabel, 0, "Použít tento profil", "Use this profile") \
    X(ProfileDeleteLabel, 0, "Smazat profil", "Delete the profile") \
    X(ProfilePinOn, 0, "Chráněno PINem", "Protected by a PIN") \
    X(ProfilePinOff, 0, "Bez PINu", "No PIN") \
    X(ProfileNoLimit, 0, "Bez omezení", "No limit") \
    X(ProfileAgeLimitFormat, 1, "Do {0} let", "Up to {0} years") \
    X(ProfileNoLimitOption, 0, "Bez omezení", "No limit") \
    X(ProfileAgeLimitOption, 1, "Pro věk do {0} let", "For ages up to {0}") \
    X(ProfileSaved, 0, "Profil uložen", "Profile saved") \
    X(ProfileNowActive, 1, "Aktivní profil: {0}", "Active profile: {0}") \
    X(ProfileDeleteQuestion, 1, "Smazat profil {0} i s jeho historií?", "Delete the profile {0} with its history?") \
    X(ProfileDeleted, 1, "Profil {0} smazán", "Profile {0} deleted") \
    X(ProfilePinTitle, 0, "PIN", "PIN") \
    X(ProfileChangePin, 0, "Změnit PIN", "Change the PIN") \
    X(ProfileRemovePin, 0, "Odstranit PIN", "Remove the PIN") \
    X(ProfileConfirmTitle, 0, "Potvrzení", "Confirmation") \
    X(ProfileRemovePinQuestion, 1, "Odstranit PIN profilu {0}?", "Remove the PIN of {0}?") \
    X(ProfilePinRemoved, 0, "PIN odstraněn", "PIN removed") \
    X(ProfileLimitSet, 2, "Profil {0} nyní ukazuje jen tituly pro věk do {1} let.", "The profile {0} now shows only titles for ages up to {1}.") \
    X(ProfileNoUnlockerWarning, 0, "Žádný jiný profil bez omezení nemá PIN, omezení tedy nikdo nezruší PINem.", "No other profile without an age limit has a PIN, so nobody can lift the limit with a PIN.") \
    X(ProfilesTitle, 0, "Profily", "Profiles") \
    X(ProfilesDescription, 0, "Vyberte profil k úpravě nebo přidejte nový.", "Choose a profile to edit or add a new one.") \
    X(ProfileActive, 0, "Aktivní profil", "Active profile") \
    X(ProfileAdd, 0, "Přidat profil", "Add a profile") \
    X(ProfileAddDescription, 0, "Jméno, obrázek a barva", "Name, picture and colour") \
    X(SettingsMenuLanguageTitle, 0, "Jazyk a oblast", "Language and region") \
    X(SettingsMenuLanguageDescription, 0, "Jazyk aplikace, hledání a titulků", "Languages of the application, search and subtitles") \
    X(SettingsMenuDisplayTitle, 0, "Obraz", "Display") \
    X(SettingsMenuDisplayDescription, 0, "Režim obrazovky a styl titulků", "Display mode and subtitle style") \
    X(SettingsUnlockTitle, 0, "Odemknout všechna nastavení", "Unlock all settings") \
    X(SettingsUnlockDescription, 0, "S PINem profilu bez věkového omezení", "With the PIN of a profile without an age limit") \
    X(SettingsUnlockMessage, 0, "Všechna nastavení zobrazíte PINem profilu bez věkového omezení.", "Enter the PIN of a profile without an age limit to show all settings.") \
    X(SettingsProfilesTitle, 0, "Profily", "Profiles") \
    X(SettingsProfileSwitchTitle, 0, "Přepnout profil", "Switch profile") \
    X(SettingsProfileSwitchDescription, 0, "Otevře výběr profilu", "Opens the profile chooser")                \
    /* ---- guided settings: language, update, playback, home screen, jobs, subtitle style ---- */ \
    X(LanguageStepTitle, 0, "Jazyk a oblast", "Language and region") \
    X(LanguageStepDescription, 0, "Jazyk aplikace, preferované jazyky a oblast katalogových seznamů.", "The application's language, the preferred languages and the region of the catalogue lists.") \
    X(LanguageAppTitle, 0, "Jazyk aplikace", "Application language") \
    X(LanguageAppDevice, 0, "Podle zařízení", "As on the device") \
    X(LanguageAppCurrent, 1, "Jazyk: {0}", "Language: {0}") \
    X(LanguageTrackTitle, 0, "Jazyk zvuku a titulků", "Audio and subtitle language") \
    X(LanguageTrackNone, 0, "Bez preference", "No preference") \
    X(LanguageTrackCurrent, 1, "Upřednostňovat: {0}", "Prefer: {0}") \
    X(LanguageSearchTitle, 0, "Jazyk při hledání souborů", "Language when searching files") \
    X(LanguageSearchNone, 0, "Bez preference", "No preference") \
    X(LanguageSearchCurrent, 1, "Upřednostňovat: {0}", "Prefer: {0}") \
    X(LanguageRegionTitle, 0, "Oblast katalogových seznamů", "Region of the catalogue lists") \
    X(LanguageRegionNone, 0, "Žádná", "None") \
    X(LanguageRegionCurrent, 1, "Oblast: {0}", "Region: {0}") \
    X(LanguageDefaultLabel, 0, "Výchozí", "Default") \
    X(LanguageNameCzech, 0, "Čeština", "Czech") \
    X(LanguageNameEnglish, 0, "Angličtina", "English") \
    X(RegionNameCZ, 0, "Česko", "Czechia") \
    X(RegionNameSK, 0, "Slovensko", "Slovakia") \
    X(RegionNameDE, 0, "Německo", "Germany") \
    X(RegionNameGB, 0, "Spojené království", "United Kingdom") \
    X(RegionNameUS, 0, "Spojené státy", "United States") \
    X(RegionNamePL, 0, "Polsko", "Poland") \
    X(LanguageSaveFailed, 1, "Volbu se nepodařilo uložit: {0}", "The choice could not be stored: {0}") \
    X(UpdateOfferStepTitle, 0, "Je k dispozici nová verze", "A new version is available") \
    X(UpdateOfferDescription, 3, "Verze {1} ze dne {0}, velikost {2} MiB.", "Version {1} of {0}, size {2} MiB.") \
    X(UpdateOfferInstall, 0, "Nainstalovat", "Install") \
    X(UpdateOfferInstallDescription, 0, "Stáhnout a nainstalovat novou verzi", "Download and install the new version") \
    X(UpdateOfferDismiss, 0, "Teď ne", "Not now") \
    X(UpdateOfferDismissDescription, 0, "Pokračovat s nainstalovanou verzí; nabídka se už neukáže", "Go on with the installed version; the offer is not shown again") \
    X(UpdateInstalling, 0, "Instaluje se…", "Installing…") \
    X(UpdateInstallFailedFormat, 1, "Aktualizaci se nepodařilo nainstalovat: {0}", "The update could not be installed: {0}") \
    X(UpdateInstallStarted, 0, "Instalace nové verze byla spuštěna.", "The installation of the new version has started.") \
    X(UpdateStepTitle, 0, "Aktualizace aplikace", "Application update") \
    X(UpdateStepDescription, 0, "Kontrola nové verze a její instalace.", "Check for a new version and install it.") \
    X(UpdateSwitchOn, 0, "Automatická kontrola: zapnuta", "Automatic check: on") \
    X(UpdateSwitchOff, 0, "Automatická kontrola: vypnuta", "Automatic check: off") \
    X(UpdateCheckNow, 0, "Zkontrolovat nyní", "Check now") \
    X(UpdateChecking, 0, "Kontroluje se…", "Checking…") \
    X(UpdateCheckFinished, 0, "Kontrola dokončena.", "The check has finished.") \
    X(UpdateCheckFailed, 1, "Kontrola se nepodařila: {0}", "The check failed: {0}") \
    X(UpdateInstallNow, 0, "Nainstalovat novou verzi", "Install the new version") \
    X(UpdateInstallConfirmTitle, 0, "Nainstalovat novou verzi?", "Install the new version?") \
    X(UpdateInstallConfirmMessage, 0, "Aplikace stáhne nabízenou verzi a předá ji k instalaci.", "The application downloads the offered version and hands it over for installation.") \
    X(UpdateNoneOffered, 0, "Žádná novější verze není k dispozici.", "No newer version is available.") \
    X(UpdateNeverChecked, 0, "Zatím nezkontrolováno", "Not checked yet") \
    X(UpdateLastCheck, 1, "Naposledy zkontrolováno: {0}", "Last checked: {0}") \
    X(UpdateDeviceServiceAbsent, 0, "Aktualizace zajišťuje tato aplikace", "This application takes care of its updates") \
    X(PlaybackChoicesTitle, 0, "Volby přehrávání", "Playback choices") \
    X(PlaybackChoicesDescription, 0, "Zapněte volby, které má přehrávač použít.", "Switch on the choices the player should use.") \
    X(PlaybackChoice0Title, 0, "Původní zvuk", "Original audio") \
    X(PlaybackChoice0Description, 0, "Upřednostnit původní zvukovou stopu", "Prefer the original audio track") \
    X(PlaybackChoice1Title, 0, "Titulky zapnuté", "Subtitles on") \
    X(PlaybackChoice1Description, 0, "Zapnout titulky, pokud jsou k dispozici", "Switch subtitles on when there are any") \
    X(PlaybackChoice2Title, 0, "Nejvyšší kvalita", "Highest quality") \
    X(PlaybackChoice2Description, 0, "Upřednostnit soubory s nejvyšším rozlišením", "Prefer the files of the highest resolution") \
    X(PlaybackChoice3Title, 0, "Pamatovat zvukovou stopu", "Remember the audio track") \
    X(PlaybackChoice3Description, 0, "Použít zvolenou stopu i u dalších dílů", "Use the chosen track for the next episodes too") \
    X(PlaybackChoice4Title, 0, "Pamatovat titulky", "Remember the subtitles") \
    X(PlaybackChoice4Description, 0, "Použít zvolené titulky i u dalších dílů", "Use the chosen subtitles for the next episodes too") \
    X(HomeOptionsTitle, 0, "Domovská obrazovka", "Home screen") \
    X(HomeOptionsDescription, 0, "Co aplikace zveřejňuje na domovské obrazovce systému.", "What the application publishes on the system's home screen.") \
    X(HomeOptionWatchNextTitle, 0, "Pokračovat ve sledování", "Watch next") \
    X(HomeOptionWatchNextDescription, 0, "Rozkoukané a uložené tituly", "Titles in progress and saved ones") \
    X(HomeOptionFirstChannelTitle, 0, "První kanál", "First channel") \
    X(HomeOptionFirstChannelDescription, 0, "Kanál s populárními tituly", "A channel of popular titles") \
    X(HomeOptionSecondChannelTitle, 0, "Druhý kanál", "Second channel") \
    X(HomeOptionSecondChannelDescription, 0, "Kanál s tituly vaší oblasti", "A channel of titles of your region") \
    X(JobsStepTitle, 0, "Stahování na pozadí", "Background downloads") \
    X(JobsStepDescription, 0, "Běžící a zastavená stahování a jejich nastavení.", "Running and stopped downloads and their settings.") \
    X(JobsActiveTitle, 0, "Zastavit běžící", "Stop the running ones") \
    X(JobsActiveCount, 1, "Běží: {0}", "Running: {0}") \
    X(JobsFailedTitle, 0, "Obnovit zastavená", "Continue the stopped ones") \
    X(JobsFailedCount, 1, "Zastaveno: {0}", "Stopped: {0}") \
    X(JobsStopped, 1, "Zastaveno stahování: {0}", "Downloads stopped: {0}") \
    X(JobsRestarted, 1, "Obnoveno stahování: {0}", "Downloads continued: {0}") \
    X(JobsSpaceTitle, 0, "Volné místo pro zařízení", "Space kept free") \
    X(JobsSpace, 3, "Ponechat volné: {0} · stažené soubory: {1} · volné: {2}", "Keep free: {0} · downloaded files: {1} · free: {2}") \
    X(JobsNoReserve, 0, "Nic nenechávat", "Keep nothing free") \
    X(JobsCountTitle, 0, "Zhlédnutá stažení", "Watched downloads") \
    X(JobsKeepAll, 0, "Ponechat všechna", "Keep them all") \
    X(JobsKeepOne, 0, "Ponechat nejnovější", "Keep the newest") \
    X(JobsKeepCount, 1, "Ponechat {0} nejnovějších", "Keep the newest {0}") \
    X(DisplaySettingsTitle, 0, "Vzhled titulků", "Subtitle style") \
    X(DisplaySettingsDescription, 0, "Velikost, barva, obrys, podklad a umístění titulků. Změna platí od dalšího přehrávání.", "Size, colour, outline, box and position of the subtitles. A change applies from the next playback.") \
    X(SubtitlePresetStandard, 0, "Standardní", "Standard") \
    X(SubtitlePresetLarge, 0, "Velké", "Large") \
    X(SubtitlePresetYellow, 0, "Žluté", "Yellow") \
    X(SubtitlePresetBoxed, 0, "S podkladem", "Boxed") \
    X(SubtitlePresetRaised, 0, "Výše položené", "Raised") \
    X(SubtitlePresetCurrent, 0, "Právě použito", "In use") \
    X(SubtitleSizeTitle, 0, "Velikost písma", "Text size") \
    X(SubtitleSizeSmall, 0, "Malé", "Small") \
    X(SubtitleSizeNormal, 0, "Normální", "Normal") \
    X(SubtitleSizeLarge, 0, "Velké", "Large") \
    X(SubtitleSizeLargest, 0, "Největší", "Largest") \
    X(SubtitleColourTitle, 0, "Barva písma", "Text colour") \
    X(SubtitleColourWhite, 0, "Bílá", "White") \
    X(SubtitleColourYellow, 0, "Žlutá", "Yellow") \
    X(SubtitleColourCyan, 0, "Azurová", "Cyan") \
    X(SubtitleColourGreen, 0, "Světle zelená", "Light green") \
    X(SubtitleColourGrey, 0, "Šedá", "Grey") \
    X(SubtitleOutlineTitle, 0, "Obrys", "Outline") \
    X(SubtitleOutlineNone, 0, "Bez obrysu", "None") \
    X(SubtitleOutlineThin, 0, "Tenký", "Thin") \
    X(SubtitleOutlineNormal, 0, "Normální", "Normal") \
    X(SubtitleOutlineThick, 0, "Silný", "Thick") \
    X(SubtitleBoxTitle, 0, "Podklad", "Background box") \
    X(SubtitleBoxNone, 0, "Bez podkladu", "None") \
    X(SubtitleBoxHalf, 0, "Poloprůhledný", "Half transparent") \
    X(SubtitleBoxSolid, 0, "Plný", "Solid") \
    X(SubtitlePositionTitle, 0, "Umístění", "Position") \
    X(SubtitlePositionBottom, 0, "Dole", "At the bottom") \
    X(SubtitlePositionRaised, 0, "Výše", "Raised") \
    X(SubtitlePositionHigh, 0, "Vysoko", "High") \
    X(SubtitlePreviewSample, 0, "Takhle budou titulky vypadat.", "This is how the subtitles will look.") \
    X(SubtitleStyleSaveFailed, 1, "Vzhled titulků se nepodařilo uložit: {0}", "The subtitle style could not be stored: {0}")\
    /* ---- catalogue browsing: title search, category rows and grid, picture list ---- */                     \
    X(RowsPageTitle, 0, "Hledat v katalogu", "Search the catalogue")                                           \
    X(CatalogueLookupUnavailableTitle, 0, "Katalog není k dispozici", "The catalogue is not available")        \
    X(CatalogueLookupUnavailableDetail, 0, "Údaje katalogu teď nelze načíst. Zkuste to prosím později.",       \
      "The catalogue data cannot be loaded now. Please try again later.")                                      \
    X(RowsPageNoResultsTitle, 1, "Pro „{0}“ nebylo nic nalezeno", "Nothing found for “{0}”")                 \
    X(RowsPageNoResultsDetail, 0, "Zkuste jiný název.", "Try another name.")                                   \
    X(RowsPageResultsHeader, 2, "Výsledky pro „{0}“ ({1})", "Results for “{0}” ({1})")                       \
    X(CategoryGridBack, 0, "Zpět", "Back")                                                                     \
    X(CategoryGridPrimaryTitle, 1, "Filmy: {0}…", "Films: {0}…")                                               \
    X(CategoryGridSecondaryTitle, 1, "Seriály: {0}…", "Series: {0}…")                                          \
    X(CategoryGridNoTitlesTitle, 1, "Žádné tituly na „{0}“", "No titles starting with “{0}”")                \
    X(CategoryGridNoTitlesDetail, 0, "Zkuste jiné písmeno.", "Try another letter.")                            \
    X(CategoryRowsPrimaryTitle, 0, "Filmy podle žánru", "Films by genre")                                      \
    X(CategoryRowsSecondaryTitle, 0, "Seriály podle žánru", "Series by genre")                                 \
    X(CategoryRowsModesHeader, 0, "Řazení", "Order")                                                           \
    X(CategoryRowsModeFirst, 0, "Populární", "Popular")                                                        \
    X(CategoryRowsModeSecond, 0, "Nejlépe hodnocené", "Top rated")                                             \
    X(CategoryRowsModeThird, 0, "Nejnovější", "Newest")                                                        \
    X(CategoryRowsLettersHeader, 0, "Podle názvu", "By name")                                                  \
    X(ItemListTitle, 0, "Vyberte obrázek", "Choose a picture")                                                 \
    X(ItemListNoPicture, 0, "Bez obrázku", "No picture")                                                       \
    /* ---- player: resume, next episode, subtitles ---- */ \
    X(PlayerResumeTitle, 0, "Pokračovat ve sledování?", "Continue watching?") \
    X(PlayerResumeMessage, 2, "Pokračovat od {0}? ({1})", "Continue from {0}? ({1})") \
    X(PlayerResumeConfirm, 0, "Pokračovat", "Continue") \
    X(PlayerResumeCancel, 0, "Od začátku", "From the beginning") \
    X(PlayerNextEpisodeStatus, 0, "Hledám další díl…", "Looking for the next episode…") \
    X(PlayerNextEpisodeCountdown, 1, "Přehraje se za {0} s", "Plays in {0} s") \
    X(PlayerNoNextEpisode, 0, "Toto byl poslední díl.", "That was the last episode.") \
    X(PlayerSubtitleSearching, 0, "Hledám titulky…", "Searching for subtitles…") \
    X(PlayerSubtitleFailure, 0, "Titulky se nepodařilo načíst.", "The subtitles could not be loaded.") \
    X(PlayerSubtitleNotFound, 0, "Žádné titulky nenalezeny.", "No subtitles found.") \
    X(PlayerSubtitleChoose, 0, "Vyberte titulky", "Choose subtitles") \
    X(PlayerSubtitleAdded, 1, "Titulky přidány: {0}", "Subtitles added: {0}") \
    X(PlayerSubtitleMatch, 1, " ({0} %)", " ({0} %)")                                                          \
    /* ---- stream search: card actions and voice ---- */ \
    X(SearchVariantsTitle, 0, "Varianty souboru", "Variants of the file") \
    X(SearchSavedAdded, 0, "Přidáno do seznamu uložených", "Added to the saved list") \
    X(SearchSavedRemoved, 0, "Odebráno ze seznamu uložených", "Removed from the saved list") \
    X(SearchForgetProgressTitle, 0, "Zapomenout průběh", "Forget the progress") \
    X(SearchForgetProgressQuestion, 1, "Zapomenout, kam jste se dostali v „{0}“?", "Forget how far you got in “{0}”?") \
    X(SearchForgetProgressConfirm, 0, "Zapomenout", "Forget") \
    X(SearchTitleForgotten, 1, "Titul souboru „{0}“ zapomenut", "The title of “{0}” is forgotten") \
    X(SearchJobRemoved, 0, "Stahování odebráno", "Download removed") \
    X(SearchMenuFilters, 0, "Filtry a řazení", "Filters and order") \
    X(SearchMenuTitleGrid, 0, "Podobné tituly", "Similar titles") \
    X(SearchMenuVariants, 0, "Varianty souboru", "Variants of the file") \
    X(SearchMenuChooseTitle, 0, "Vybrat titul", "Choose the title") \
    X(SearchMenuAddSaved, 0, "Přidat do uložených", "Add to the saved list") \
    X(SearchMenuRemoveSaved, 0, "Odebrat z uložených", "Remove from the saved list") \
    X(SearchMenuDownload, 0, "Stáhnout", "Download") \
    X(SearchMenuRemoveDownload, 0, "Odebrat stahování", "Remove the download") \
    X(SearchMenuForgetTitle, 0, "Zapomenout titul", "Forget the title") \
    X(SearchMenuPlayFromStart, 0, "Přehrát od začátku", "Play from the start") \
    X(SearchMenuResume, 0, "Pokračovat", "Resume") \
    X(SearchMenuForgetProgress, 0, "Zapomenout průběh", "Forget the progress") \
    X(SearchVoicePermissionDenied, 0, "Bez přístupu k mikrofonu nelze hledat hlasem.", "Voice search needs access to the microphone.") \
    X(SearchVoiceFailed, 0, "Hlasové hledání tu není k dispozici. Napište, co hledáte.", "Voice search is not available here. Please type what you are looking for.") \
    X(SearchDidYouMean, 0, "Měli jste na mysli…", "Did you mean…")                                             \
    /* ---- details ---- */ \
    X(DetailsActionsRowTitle, 0, "Akce", "Actions") \
    X(DetailsUnavailableTitle, 0, "Seriál není k dispozici", "The series is not available") \
    X(DetailsUnavailableDetail, 0, "Údaje o seriálu ani jeho řady se nepodařilo načíst.", "The series and its seasons could not be loaded.") \
    X(DetailsContinue, 1, "Pokračovat: {0}", "Continue: {0}") \
    X(DetailsContinueNoNext, 0, "Žádný další díl", "No next episode") \
    X(DetailsContinueUnknown, 0, "Další díl není znám", "Next episode not known") \
    X(DetailsChooseFile, 1, "Vybrat soubor pro {0}", "Choose a file for {0}") \
    X(DetailsShowWatched, 0, "Zobrazit zhlédnuté díly", "Show watched episodes") \
    X(DetailsHideWatched, 0, "Skrýt zhlédnuté díly", "Hide watched episodes") \
    X(DetailsRelatedTitles, 0, "Podobné tituly", "Related titles") \
    X(DetailsHiddenEpisodes, 1, "Skryto: {0}", "Hidden: {0}") \
    X(DetailsEpisodeCount, 1, "{0} dílů", "{0} episodes") \
    X(DetailsSeason, 1, "{0}. řada", "Season {0}") \
    X(DetailsSeasonWatched, 3, "{0}. řada ({1}/{2} zhlédnuto)", "Season {0} ({1}/{2} watched)") \
    X(DetailsSeasonWatchedInProgress, 4, "{0}. řada ({1}/{2} zhlédnuto, {3} rozkoukáno)", "Season {0} ({1}/{2} watched, {3} in progress)") \
    X(DetailsSearchingFiles, 0, "Hledám soubory…", "Searching for files…") \
    X(DetailsNoFile, 0, "Žádný soubor nebyl nalezen", "No file was found") \
    X(DetailsChooseFileTitle, 1, "Soubor pro {0}", "A file for {0}") \
    X(DetailsMarkWatched, 0, "Označit jako zhlédnuté", "Mark as watched") \
    X(DetailsMarkUnwatched, 0, "Označit jako nezhlédnuté", "Mark as not watched") \
    X(DetailsMarkEarlierWatched, 0, "Označit předchozí díly jako zhlédnuté", "Mark the earlier episodes as watched") \
    X(DetailsMarkSeasonWatched, 1, "Označit {0}. řadu jako zhlédnutou", "Mark season {0} as watched") \
    X(DetailsMarkSeasonUnwatched, 1, "Označit {0}. řadu jako nezhlédnutou", "Mark season {0} as not watched") \
    X(DetailsSearchFiles, 0, "Hledat soubory", "Search for files") \
    X(DetailsDownloadSeason, 1, "Stáhnout {0}. řadu", "Download season {0}") \
    X(DetailsDownloadSeasonFrom, 2, "Stáhnout {0}. řadu od {1}. dílu", "Download season {0} from episode {1}") \
    X(DetailsAlreadyWatched, 0, "Už je označeno jako zhlédnuté", "Already marked as watched") \
    X(DetailsAlreadyUnwatched, 0, "Už je označeno jako nezhlédnuté", "Already marked as not watched") \
    X(DetailsConfirmWatchedTitle, 0, "Označit jako zhlédnuté?", "Mark as watched?") \
    X(DetailsConfirmUnwatchedTitle, 0, "Označit jako nezhlédnuté?", "Mark as not watched?") \
    X(DetailsConfirmWatchedMessage, 1, "Jako zhlédnuté se označí: {0}.", "This marks {0} as watched.") \
    X(DetailsConfirmUnwatchedMessage, 1, "Jako nezhlédnuté se označí: {0}.", "This marks {0} as not watched.") \
    X(DetailsMarkLabel, 0, "Označit", "Mark") \
    X(DetailsEpisodeName, 2, "{0} {1}", "{0} {1}") \
    X(DetailsMarkedWatched, 1, "Označeno jako zhlédnuté: {0}", "Marked as watched: {0}") \
    X(DetailsMarkedUnwatched, 1, "Označeno jako nezhlédnuté: {0}", "Marked as not watched: {0}") \
    X(DetailsSaveFailed, 0, "Změnu se nepodařilo uložit", "The change could not be saved") \
    X(DetailsSearchingSeason, 1, "Hledám soubory pro díly: {0}", "Looking for files for {0} episodes") \
    X(DetailsNothingToDownload, 1, "Z {0}. řady není co stahovat", "Nothing to download from season {0}") \
    X(DetailsDownloadSeasonTitle, 3, "{0}. řada: {1} souborů, {2}", "Season {0}: {1} files, {2}") \
    X(DetailsDownloadLabel, 1, "Stáhnout ({0})", "Download ({0})") \
    X(DetailsPlanLineHead, 2, "{0}. {1}", "{0}. {1}") \
    X(DetailsPlanSizeReplacing, 1, "{0} (místo ukončeného stahování)", "{0} (in place of an ended download)") \
    X(DetailsPlanWatched, 0, "zhlédnuto", "watched") \
    X(DetailsPlanQueued, 0, "už se stahuje", "already downloading") \
    X(DetailsPlanNoFile, 0, "soubor nenalezen", "no file found") \
    X(DetailsDownloadFailed, 0, "Stahování řady se nepodařilo připravit", "The season download could not be prepared")\
    /* ---- TV home-screen integration ---- */ \
    X(JobsNotificationChannelName, 0, "Stahování", "Downloads") \
    X(JobsNotificationChannelDescription, 0, "Průběh stahování na pozadí", "Progress of the background downloads") \
    X(JobsNotificationSingle, 1, "Stahuji {0}", "Downloading {0}") \
    X(JobsNotificationCount, 1, "Stahování: {0}", "Downloads: {0}") \
    X(HomeCatalogChannelTitle, 0, "Tavro – doporučené", "Tavro – featured") \
    X(HomeRegionalChannelTitle, 0, "Tavro – populární", "Tavro – popular") \
    X(HomeRegionalChannelTitleFormat, 1, "Tavro – populární ({0})", "Tavro – popular ({0})") \
    X(SearchListNext, 0, "Další díl", "Next episode") \
    X(SearchListContinue, 0, "Pokračovat", "Continue watching") \
    X(SearchListRecent, 0, "Nedávno přidané", "Recently added")                                                \
    /* ---- guided settings: pairing, subtitle account, about ---- */ \
    X(StartGatePairing, 0, "Spárovat pomocí QR kódu", "Pair with a QR code") \
    X(PairingTitle, 0, "Spárovat zařízení", "Pair this device") \
    X(PairingDescription, 0, "Naskenujte QR kód telefonem, nebo otevřete uvedenou adresu a zadejte kód. Vaše uložená nastavení se pak přenesou do tohoto zařízení.", "Scan the QR code with your phone, or open the address shown and enter the code. Your saved settings then come over to this device.") \
    X(PairingCodeLabel, 0, "Kód pro spárování", "Pairing code") \
    X(PairingWaiting, 0, "Čekám na potvrzení…", "Waiting for confirmation…") \
    X(PairingNewCode, 0, "Nový kód", "New code") \
    X(PairingUnavailable, 0, "Párování není v tomto zařízení k dispozici.", "Pairing is not available on this device.") \
    X(PairingConnectionProblem, 0, "Server není dostupný.", "The server cannot be reached.") \
    X(PairingOpenAddress, 1, "Otevřete {0} a zadejte kód", "Open {0} and enter the code") \
    X(PairingRemaining, 1, "Zbývá {0} min", "{0} min left") \
    X(PairingCodeExpired, 0, "Platnost kódu vypršela.", "The code has expired.") \
    X(PairingRequestNewCode, 0, "Vyžádejte si nový kód.", "Request a new code.") \
    X(PairingInvalidAnswer, 0, "Odpověď serveru nelze použít.", "The server's answer cannot be used.") \
    X(PairingNothingToApply, 0, "Párování nepřineslo žádná nastavení pro toto zařízení.", "The pairing brought no settings for this device.") \
    X(PairingApplyQuestion, 0, "Použít tato nastavení?", "Apply these settings?") \
    X(PairingApply, 0, "Použít", "Apply") \
    X(PairingSignInFailed, 0, "Přihlášení k účtu zdroje se nepovedlo.", "Signing in to the source account failed.") \
    X(PairingApplied, 1, "Použitá nastavení: {0}", "Settings applied: {0}") \
    X(PairingCouldNotApply, 0, "Nastavení se nepodařilo použít.", "The settings could not be applied.") \
    X(PairingQrDescription, 0, "QR kód s odkazem pro spárování", "QR code with the pairing link") \
    X(SubtitleAccountTitle, 0, "Účet služby titulků", "Subtitle account") \
    X(SubtitleAccountDescription, 0, "Přístupový klíč, uživatelské jméno a heslo účtu služby OpenSubtitles. Bez nich přehrávač titulky nehledá.", "The access key, user name and password of your OpenSubtitles account. Without them the player does not search for subtitles.") \
    X(SubtitleAccountKeyLabel, 0, "Přístupový klíč", "Access key") \
    X(SubtitleAccountUserLabel, 0, "Uživatelské jméno", "User name") \
    X(SubtitleAccountPasswordLabel, 0, "Heslo", "Password") \
    X(SubtitleAccountTest, 0, "Vyzkoušet", "Test") \
    X(SubtitleAccountSave, 0, "Uložit", "Save") \
    X(SubtitleAccountWebPage, 0, "Webová stránka služby", "The service's web page") \
    X(SubtitleAccountRemove, 0, "Odebrat účet", "Remove the account") \
    X(SubtitleAccountAllRequired, 0, "Vyplňte klíč, jméno i heslo.", "Fill in the key, the user name and the password.") \
    X(SubtitleAccountTesting, 0, "Zkouším účet…", "Testing the account…") \
    X(SubtitleAccountAccepted, 0, "Účet funguje.", "The account works.") \
    X(SubtitleAccountRefused, 0, "Služba klíč nebo účet odmítla.", "The service refused the key or the account.") \
    X(SubtitleAccountNotChecked, 0, "Účet teď nelze ověřit.", "The account cannot be checked now.") \
    X(SubtitleAccountSaved, 0, "Účet byl uložen.", "The account was saved.") \
    X(SubtitleAccountSaveFailed, 1, "Účet se nepodařilo uložit: {0}", "The account could not be saved: {0}") \
    X(SubtitleAccountRemoved, 0, "Účet byl odebrán.", "The account was removed.") \
    X(SubtitleAccountRemoveFailed, 1, "Účet se nepodařilo odebrat: {0}", "The account could not be removed: {0}") \
    X(SubtitleAccountNoBrowser, 0, "The web page cannot be opened.", "The web page cannot be opened.") \
    X(SettingsSubtitleAccountTitle, 0, "Účet služby titulků", "Subtitle account") \
    X(SettingsSubtitleAccountSet, 0, "Účet je nastaven", "The account is set") \
    X(SettingsSubtitleAccountMissing, 0, "Účet není nastaven", "No account is set") \
    X(SettingsPairingTitle, 0, "Spárovat s účtem", "Pair with your account") \
    X(SettingsPairingDescription, 0, "Přenést nastavení z jiného zařízení pomocí QR kódu", "Bring your settings over from another device with a QR code") \
    X(SettingsAboutTitle, 0, "O aplikaci a účet", "About and account") \
    X(SettingsAboutDescription, 0, "Verze aplikace a stav účtu zdroje", "The application's version and the source account's state") \
    X(AboutTitle, 0, "O aplikaci", "About") \
    X(AboutVersion, 1, "Verze {0}", "Version {0}") \
    X(AboutText, 0, "Tavro přehrává filmy a seriály z vašeho účtu zdroje na televizi.", "Tavro plays films and series from your source account on the TV.") \
    X(AboutNotSignedIn, 0, "Nepřihlášen", "Not signed in") \
    X(AboutSignedIn, 1, "Přihlášen jako {0}", "Signed in as {0}") \
    X(AboutInactive, 0, "Předplatné není aktivní", "No active subscription") \
    X(AboutActiveUntil, 1, "Předplatné platí do {0}", "Subscription active until {0}") \
    X(AboutActiveNoEnd, 0, "Předplatné je aktivní", "Subscription active")                                     \
    /* ---- player: sleep timer, other source, playback information ---- */ \
    X(PlayerSleepTimer, 0, "Časovač vypnutí", "Sleep timer") \
    X(PlayerSleepTimerFormat, 1, "Časovač vypnutí: {0}", "Sleep timer: {0}") \
    X(PlayerSleepTimerMinutes, 1, "{0} min", "{0} min") \
    X(PlayerSleepTimerEndOfItem, 0, "Na konci pořadu", "At the end of this item") \
    X(PlayerSleepTimerOff, 0, "Vypnuto", "Off") \
    X(PlayerSleepTimerPickerTitle, 0, "Časovač vypnutí", "Sleep timer") \
    X(PlayerSleepTimerTurnedOff, 0, "Časovač vypnutí je vypnutý", "The sleep timer is off") \
    X(PlayerSleepTimerStopAtEnd, 0, "Přehrávání skončí na konci pořadu", "Playback stops at the end of this item") \
    X(PlayerSleepTimerStopIn, 1, "Přehrávání skončí za {0}", "Playback stops in {0}") \
    X(PlayerSleepTimerWarningTitle, 0, "Časovač vypnutí", "Sleep timer") \
    X(PlayerSleepTimerWarningMessage, 0, "Přehrávání se brzy zastaví.", "Playback stops soon.") \
    X(PlayerSleepTimerKeepWatching, 0, "Dívat se dál", "Keep watching") \
    X(PlayerSleepTimerDismiss, 0, "Zavřít", "Close") \
    X(PlayerSleepTimerStopped, 0, "Přehrávání zastavil časovač vypnutí.", "The sleep timer stopped playback.") \
    X(PlayerOtherSource, 0, "Jiný zdroj", "Other source") \
    X(PlayerSearchingOtherSource, 0, "Hledám jiný zdroj…", "Looking for another source…") \
    X(PlayerSearchingSources, 0, "Hledám zdroje…", "Searching for sources…") \
    X(PlayerNoOtherSource, 0, "Jiný zdroj nebyl nalezen.", "No other source was found.") \
    X(PlayerSwitchingSource, 1, "Přepínám na {0}", "Switching to {0}") \
    X(PlayerChooseSourceTitle, 0, "Vyberte zdroj", "Choose a source") \
    X(PlayerPlaybackInfo, 0, "Informace o přehrávání", "Playback information") \
    X(PlayerExportDiagnostics, 0, "Uložit diagnostiku", "Export diagnostics") \
    X(PlayerSwitchBufferMode, 1, "Vyrovnávací paměť: {0}", "Buffering: {0}") \
    X(PlayerKeepBufferMode, 1, "Ponechat vyrovnávací paměť: {0}", "Keep buffering: {0}") \
    X(PlayerReloadingBufferMode, 1, "Načítám znovu s vyrovnávací pamětí: {0}", "Reloading with buffering: {0}") \
    X(PlayerBufferModeSaved, 1, "Vyrovnávací paměť uložena: {0}", "Buffering saved: {0}") \
    X(PlayerBufferNotApplicable, 0, "netýká se (není síťový proud)", "not applicable (not a network stream)") \
    X(PlayerBufferDefault, 0, "výchozí", "default") \
    X(PlayerBufferIncreased, 0, "zvětšená", "increased") \
    X(PlayerBufferHigh, 0, "velká", "high") \
    X(PlayerBufferMaximum, 0, "největší", "maximum") \
    X(PlayerNotAvailable, 0, "není k dispozici", "not available") \
    X(PlayerInfoSeparator, 0, ": ", ": ") \
    X(PlayerInfoLevelLabel, 0, "Plynulost", "Smoothness") \
    X(PlayerInfoLevel0, 0, "plynulé", "smooth") \
    X(PlayerInfoLevel1, 0, "občas se zadrhne", "occasional stalls") \
    X(PlayerInfoLevel2, 0, "zadrhává se", "stalls") \
    X(PlayerInfoLevel3, 0, "špatné", "poor") \
    X(PlayerInfoLevelOther, 0, "neznámé", "unknown") \
    X(PlayerInfoVideoLabel, 0, "Video", "Video") \
    X(PlayerInfoVideo, 4, "{0} {1}×{2}, {3} fps", "{0} {1}×{2}, {3} fps") \
    X(PlayerInfoDisplayLabel, 0, "Displej", "Display") \
    X(PlayerInfoDisplay, 3, "{0}×{1}, {2} Hz", "{0}×{1}, {2} Hz") \
    X(PlayerInfoDisplayApplied, 3, "{0}×{1}, {2} Hz (přepnuto pro video)", "{0}×{1}, {2} Hz (switched for the video)") \
    X(PlayerInfoBufferLabel, 0, "Vyrovnávací paměť", "Buffering") \
    X(PlayerInfoRatesLabel, 0, "Datový tok", "Data rate") \
    X(PlayerInfoRates, 3, "obraz a zvuk {0}, příjem {1}, průměr {2}", "decoded {0}, received {1}, average {2}") \
    X(PlayerInfoStallsLabel, 0, "Načítání", "Re-buffering") \
    X(PlayerInfoStalls, 3, "{0}×, {1} s, naplnění {2} (odhad spíš nízký)", "{0} times, {1} s, buffer fill {2} (figures run low)") \
    X(PlayerInfoPicturesLabel, 0, "Snímky", "Pictures") \
    X(PlayerInfoPictures, 3, "zobrazeno {0}, ztraceno {1} ({2} %)", "shown {0}, lost {1} ({2} %)") \
    X(PlayerInfoAudioLabel, 0, "Zvuk", "Audio") \
    X(PlayerInfoAudio, 2, "přehráno {0} bloků, ztraceno {1}", "{0} buffers played, {1} lost") \
    X(PlayerInfoDeviceLabel, 0, "Zařízení", "Device") \
    X(PlayerInfoDevice, 5, "{0} {1} ({2}), Tavro {3}, {4}", "{0} {1} ({2}), Tavro {3}, {4}") \
    X(PlayerInfoUnknownValue, 0, "?", "?") \
    X(PlayerInfoPositionLabel, 0, "Pozice", "Position") \
    X(PlayerRateFormat, 1, "{0} Mb/s", "{0} Mb/s") \
    X(PlayerInfoFigure, 1, "{0} %", "{0} %") \
    X(PlayerDiagnosticsSaved, 1, "Diagnostika uložena: {0}", "Diagnostics saved: {0}") \
    X(PlayerDiagnosticsFailed, 0, "Diagnostiku se nepodařilo uložit.", "The diagnostics could not be saved.") \
    X(PlayerNoDocumentPicker, 0, "Diagnostiku není kam uložit.", "There is nowhere to save the diagnostics.") \
    /* ---- player: casting ---- */ \
    X(PlayerCastingBanner, 1, "Přehrává se na zařízení {0}", "Playing on {0}") \
    X(PlayerCastChooserTitle, 0, "Odeslat do zařízení", "Cast to") \
    X(PlayerCastStop, 0, "Ukončit odesílání", "Stop casting") \
    X(PlayerCastNoDevices, 0, "Nenašlo se žádné zařízení, do kterého by šlo odesílat.", "No Cast device was found.") \
    X(PlayerCastLocalFile, 0, "Tento soubor je uložen jen v tomto zařízení, do TV ho odeslat nelze. Hraje dál tady.", "This file is stored on this device only and cannot be cast. It keeps playing here.") \
    X(PlayerCastFailed, 1, "Odesílání skončilo: {0}. Hraje se dál tady.", "Casting stopped: {0}. Playing here again.") \
    X(PlayerCastFailedConnect, 0, "zařízení není dostupné", "the device cannot be reached") \
    X(PlayerCastFailedLaunch, 0, "zařízení odmítlo spustit přehrávač", "the device refused to start its player") \
    X(PlayerCastFailedLoad, 0, "zařízení tento soubor nepřehraje", "the device cannot play this file") \
    X(PlayerCastFailedLost, 0, "spojení se zařízením se přerušilo", "the connection to the device was lost") \
    X(PlayerCastStartFailed, 1, "Odesílání se nepodařilo spustit: {0}.", "Casting could not start: {0}.") \
    X(PlayerCastFailedUnknown, 0, "zařízení neodpovědělo", "the device did not answer")
