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
    X(HeaderSubtitleTracks, 1, "Titulky: {0}", "Subtitles: {0}")                                                        \
    /* ---- stream search ---- */                                                                             \
    X(SearchSuggestionsHeading, 0, "Návrhy", "Suggestions") \
    X(SearchNoResultsTitle, 0, "Nic nenalezeno", "Nothing found") \
    X(SearchNoResultsMessage, 0, "Zkuste jiný text nebo méně filtrů.", "Try another text or fewer filters.") \
    X(SearchTryingAlternative, 2, "Pro „{0}“ nic, zkouším „{1}“", "Nothing for “{0}”, trying “{1}”") \
    X(SearchFileCount, 1, "{0} souborů", "{0} files") \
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
    X(SearchSourceFailurePrefix, 0, "Chyba zdroje: ", "Source error: ")
