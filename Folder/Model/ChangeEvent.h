#pragma once
// A model's change event: views subscribe and are told after each change; the model knows nothing of
// them. Main thread only.
#include <functional>
#include <utility>
#include <vector>

class TChangeEvent
{
  public:
    using Token = unsigned;

    // The token unsubscribes; 0 is never given.
    Token Subscribe(std::function<void()> handler)
    {
        handlers_.emplace_back(++lastToken_, std::move(handler));
        return lastToken_;
    }
    void Unsubscribe(Token token)
    {
        std::erase_if(handlers_, [token](const auto &entry) { return entry.first == token; });
    }
    // A handler may subscribe or unsubscribe others (a rebuild frees and makes views): each runs only
    // while it is still subscribed, and one subscribed meanwhile waits for the next change.
    void Raise()
    {
        const auto snapshot = handlers_;
        for (const auto &[token, handler] : snapshot)
            if (Subscribed(token) && handler)
                handler();
    }
    bool Subscribed(Token token) const
    {
        for (const auto &entry : handlers_)
            if (entry.first == token)
                return true;
        return false;
    }

  private:
    std::vector<std::pair<Token, std::function<void()>>> handlers_;
    Token lastToken_ = 0;
};
