#pragma once
// The candidate list as a framework UI element, so that applications that
// draw candidates themselves (full-screen games, UI-less hosts) can: the
// framework's ITfUIElementMgr behind the portable UI element manager.

#include <windows.h>
#include <msctf.h>

#include <cstdint>
#include <map>
#include <memory>

#include "host/host.hpp"
#include "tsf_context.hpp"
#include "tsf_interfaces.hpp"

namespace veltrana::tsf::win {

// A new element (one reference held by the caller) that answers from
// `element`, which the rules keep up to date; null when out of memory. Its
// Show calls change the element's `shown`.
ITfCandidateListUIElement* create_candidate_element(std::shared_ptr<host::CandidateElement> element,
                                                    Com<ITfDocumentMgr> document);

class TsfUiElementManager final : public host::UiElementManager {
public:
    TsfUiElementManager(Com<ITfUIElementMgr> manager, Com<ITfThreadMgr> thread_manager)
        : manager_(std::move(manager)), thread_manager_(std::move(thread_manager)) {}
    ~TsfUiElementManager() override;
    TsfUiElementManager(const TsfUiElementManager&) = delete;
    TsfUiElementManager& operator=(const TsfUiElementManager&) = delete;

    host::Status begin_element(std::shared_ptr<host::CandidateElement> element, bool& show,
                               std::uint32_t& id) override;
    host::Status update_element(std::uint32_t id) override;
    void end_element(std::uint32_t id) override;

private:
    Com<ITfUIElementMgr> manager_;
    Com<ITfThreadMgr> thread_manager_;
    // The elements begun and not ended, held until the framework is told.
    std::map<std::uint32_t, Com<ITfCandidateListUIElement>> begun_;
};

}  // namespace veltrana::tsf::win
