/*
 * Holds the action, extra names and language model values that a caller puts into a speech
 * request.
 */
#pragma once

namespace Tavro::Platform {

// The names of a speech recognition request.
struct RecognizerIntent {
    // StartListening compares the request's action with this string and throws ArgumentException
    // for anything else.
    static constexpr const char* ActionRecognizeSpeech = "android.speech.action.RECOGNIZE_SPEECH";
    static constexpr const char* ExtraLanguageModel = "android.speech.extra.LANGUAGE_MODEL";
    static constexpr const char* LanguageModelFreeForm = "free_form";
    static constexpr const char* LanguageModelWebSearch = "web_search";
    static constexpr const char* ExtraLanguage = "android.speech.extra.LANGUAGE";
    static constexpr const char* ExtraMaxResults = "android.speech.extra.MAX_RESULTS";
    static constexpr const char* ExtraPartialResults = "android.speech.extra.PARTIAL_RESULTS";
};

}  // namespace Tavro::Platform
