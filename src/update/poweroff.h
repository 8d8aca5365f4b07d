// Stands in for the Windows shut-down call after an update of all novels: powers the machine off through
// `systemctl poweroff`, started as an argument vector. Tests install a fake.
#pragma once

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
    void powerOff() override;
};

} // namespace update
