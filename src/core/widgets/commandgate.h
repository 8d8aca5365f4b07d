// Refuses a window's commands while one of them is under way. A command that asks a question waits in the message
// box's own event loop, and a screen reader (or a queued shortcut) can still trigger the window's actions there: a
// second command would then act on what the first still holds (a tree node it is about to delete).
#pragma once

namespace core::widgets {

class CommandGate
{
public:
    // Held for the length of a command; false when another command holds the gate, and the command then refuses.
    class Pass
    {
    public:
        explicit Pass(CommandGate* gate) : gate_(gate)
        {
            if (gate_)
                gate_->busy_ = true;
        }
        ~Pass()
        {
            if (gate_)
                gate_->busy_ = false;
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        CommandGate* gate_;
    };

    [[nodiscard]] Pass enter() { return Pass(busy_ ? nullptr : this); }
    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

} // namespace core::widgets
