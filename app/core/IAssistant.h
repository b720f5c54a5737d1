#pragma once
// What a report window reads of the window whose assistant page it shares.
#include <cstdint>

class IAssistant {
public:
    virtual ~IAssistant() = default;
    // The index of the assistant page the main window gave the window.
    virtual int16_t AssistantIndex() const { return 0; }
};
