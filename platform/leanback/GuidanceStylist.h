#pragma once

#include <memory>
#include <string>

namespace Tavro::Platform {

class Context;
class Drawable;
class ImageView;
class LinearLayout;
class TextView;
class View;
class ViewGroup;

// Builds the guidance panel of a guided step (left side): breadcrumb, title, description and
// icon. Subclasses may provide their own layout (a layout registered with LayoutInflater whose
// views carry the guidance_* ids), wrap the view in their own, or change the texts later
// through the views.
class GuidanceStylist {
public:
    struct Guidance {
        std::string Title;
        std::string Description;
        std::string Breadcrumb;
        std::shared_ptr<Drawable> Icon;
        bool operator==(const Guidance&) const = default;
    };

    virtual ~GuidanceStylist() = default;

    // container is the guidance panel the view will be put in (it carries the context).
    virtual std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Guidance& guidance);
    virtual void OnDestroyView();
    // A layout resource id; 0 (the default) is the built-in layout.
    virtual int OnProvideLayoutId() { return 0; }

    // The sizes of the guidance texts; the defaults are the built-in layout's.
    struct TextSizes {
        float TitleSp = 28;
        int TitleLines = 3;
        float DescriptionSp = 16;
        int DescriptionLines = 12;
    };
    // Adds the breadcrumb, title and description views (with the guidance ids) to a column, for
    // layouts of their own that keep the guidance texts.
    static void AddTexts(LinearLayout& column, Context& context, const TextSizes& sizes);

    // None before the view exists or when the layout has no such view.
    TextView* GetTitleView() const { return m_title.get(); }
    TextView* GetDescriptionView() const { return m_description.get(); }
    TextView* GetBreadcrumbView() const { return m_breadcrumb.get(); }
    ImageView* GetIconView() const { return m_icon.get(); }

private:
    std::shared_ptr<TextView> m_title;
    std::shared_ptr<TextView> m_description;
    std::shared_ptr<TextView> m_breadcrumb;
    std::shared_ptr<ImageView> m_icon;
};

}  // namespace Tavro::Platform
