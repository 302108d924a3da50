/*
 * Gathers the fixed colours, the focus zoom and the view ids in one struct whose members are all
 * static, so it is used without an instance. The colours and the zoom are compile-time constants.
 * The ids are not: each id function passes its fixed name to Id on every call, so an id cannot
 * serve as a case label or a constant expression.
 */
#pragma once

#include "platform/graphics/Color.h"

namespace Tavro::Platform {

// The look shared by the TV screens (10-foot interface on a dark background) and the resource
// names by which screens find the views of these fragments (Resources "id" type).
struct LeanbackStyle {
    // Colours are written alpha first: a leading 0xFF is opaque, while 0x33 in RowFocused is
    // 51/255, or 20 percent, and lets the background show through.
    static constexpr ColorInt Background = 0xFF101418;
    static constexpr ColorInt HeadersBackground = 0xFF161C24;
    static constexpr ColorInt GuidanceBackground = 0xFF0B0F14;
    static constexpr ColorInt CardInfo = 0xFF263238;
    static constexpr ColorInt CardInfoFocused = 0xFF37505C;
    static constexpr ColorInt CardPlaceholder = 0xFF33414A;
    static constexpr ColorInt PrimaryText = 0xFFECEFF1;
    static constexpr ColorInt SecondaryText = 0xFFA7B3BA;
    static constexpr ColorInt DimText = 0xFF6B7780;
    static constexpr ColorInt Accent = 0xFF3D8BD6;
    static constexpr ColorInt FocusFrame = 0xFFFFFFFF;
    static constexpr ColorInt RowFocused = 0x33FFFFFF;
    // At this scale a card 200 wide is drawn 220 wide. ListRowPresenter pads its strip for the
    // zoom, so a larger factor may need more padding there.
    static constexpr float CardFocusZoom = 1.1f;

    // Ids of the views by name, registered on first use.
    static int Id(const char* name);
    // The string is the key, so code that finds a view by name must use exactly the same spelling.
    static int SearchFrameId() { return Id("lb_search_frame"); }
    static int SearchBarId() { return Id("lb_search_bar"); }
    static int SearchTextEditorId() { return Id("lb_search_text_editor"); }
    static int SearchSpeechOrbId() { return Id("lb_search_bar_speech_orb"); }
    static int ResultsFrameId() { return Id("lb_results_frame"); }
    static int BrowseFrameId() { return Id("lb_browse_frame"); }
    static int BrowseHeadersId() { return Id("lb_browse_headers"); }
    static int BrowseRowsId() { return Id("lb_browse_rows"); }
    static int GridFrameId() { return Id("lb_grid_frame"); }
    static int GridId() { return Id("lb_grid"); }
    static int TitleBarId() { return Id("title_bar"); }
    static int TitleTextId() { return Id("title_text"); }
    static int TitleBadgeId() { return Id("title_badge"); }
    static int TitleOrbId() { return Id("title_orb"); }
    static int GuidedStepRootId() { return Id("guidedstep_root"); }
    static int GuidanceContainerId() { return Id("guidance_container"); }
    static int GuidanceTitleId() { return Id("guidance_title"); }
    static int GuidanceDescriptionId() { return Id("guidance_description"); }
    static int GuidanceBreadcrumbId() { return Id("guidance_breadcrumb"); }
    static int GuidanceIconId() { return Id("guidance_icon"); }
    static int GuidedActionsListId() { return Id("guidedactions_list"); }
    // Differs from the list above by its final 2; the two need separate ids to be found
    // separately.
    static int GuidedButtonActionsListId() { return Id("guidedactions_list2"); }
};

}  // namespace Tavro::Platform
