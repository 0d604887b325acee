#pragma once

#include <memory>
#include <string>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

// A view that is nothing but an identity for constraints.
class Box : public ui::View {
public:
    void addSubview(std::shared_ptr<ui::View>) override {}
    void setTranslatesAutoresizingMaskIntoConstraints(bool) override {}
    void layoutSubtreeIfNeeded() override {}
    ui::Size fittingSize() override { return {}; }
    void setToolTip(const std::string&) override {}
    void setEnabled(bool) override {}
};

}  // namespace keyturn::platform::qt
