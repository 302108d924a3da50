#pragma once

#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

// Stacks its children, each placed by its own gravity and margins (top-left by default).
class FrameLayout : public ViewGroup {
public:
    explicit FrameLayout(Context* context = nullptr) : ViewGroup(context) {}

    void SetForegroundGravity(int gravity) { m_defaultGravity = gravity; RequestLayout(); }
    std::shared_ptr<LayoutParams> GenerateDefaultLayoutParams() const override;
    std::shared_ptr<LayoutParams> GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;

private:
    int m_defaultGravity = 0x33;
};

}  // namespace Tavro::Platform
