#pragma once

#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

// Lines its children up in a row (horizontal) or a column (vertical), with margins, weights and
// gravity across the line.
class LinearLayout : public ViewGroup {
public:
    static constexpr int Horizontal = 0;
    static constexpr int Vertical = 1;

    explicit LinearLayout(Context* context = nullptr, int orientation = Horizontal)
        : ViewGroup(context), m_orientation(orientation) {}

    void SetOrientation(int orientation) { m_orientation = orientation; RequestLayout(); }
    int GetOrientation() const { return m_orientation; }
    // Placement of the whole line of children inside the layout.
    void SetGravity(int gravity);
    int GetGravity() const { return m_gravity; }

    std::shared_ptr<LayoutParams> GenerateDefaultLayoutParams() const override;
    std::shared_ptr<LayoutParams> GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;

private:
    int m_orientation;
    int m_gravity = 0x33;
};

}  // namespace Tavro::Platform
