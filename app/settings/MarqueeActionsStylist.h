#pragma once

#include <memory>

#include "platform/leanback/GuidedActionsStylist.h"

namespace Tavro::App {

// The actions stylist of the guided steps: after the platform's binding, a row's title (unless it
// is an editable field) runs as a marquee on one line, repeating for ever, also without the focus,
// so long titles can be read in full.
class MarqueeActionsStylist : public Platform::GuidedActionsStylist {
public:
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::GuidedAction>& action) override;
};

}  // namespace Tavro::App
