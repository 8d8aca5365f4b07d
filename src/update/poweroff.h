// Stands in for the Windows shut-down call after an update of all novels: powers the machine off through
// `systemctl poweroff`, started as an argument vector in the user's environment. Tests install a fake.
#pragma once

namespace core {
class ProgramContext;
}

namespace update {

class PowerOff
{
public:
    virtual ~PowerOff() = default;
    virtual void powerOff() = 0;
};

class SystemPowerOff : public PowerOff
{
public:
    explicit SystemPowerOff(const core::ProgramContext& ctx) : ctx_(ctx) {}
    void powerOff() override;

private:
    const core::ProgramContext& ctx_;
};

} // namespace update
