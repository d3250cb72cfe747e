#pragma once
// One small logging facade for the whole code base. Everything goes through
// spdlog underneath; tests install a capture so they can assert on log lines.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug, Info, Warn, Error };

void Write(Level level, std::string_view message);

template <typename... Args>
void Debug(fmt::format_string<Args...> f, Args&&... args) { Write(Level::Debug, fmt::format(f, std::forward<Args>(args)...)); }
template <typename... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) { Write(Level::Info, fmt::format(f, std::forward<Args>(args)...)); }
template <typename... Args>
void Warn(fmt::format_string<Args...> f, Args&&... args) { Write(Level::Warn, fmt::format(f, std::forward<Args>(args)...)); }
template <typename... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) { Write(Level::Error, fmt::format(f, std::forward<Args>(args)...)); }

// Console lines below this level are dropped (captures still see them).
void SetConsoleLevel(Level level);

// While a Capture lives, every line written is also recorded in it.
// Captures nest; the innermost one records.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<std::string>& Lines() const { return lines; }
    // The level of each line, in step with Lines().
    const std::vector<Level>& Levels() const { return levels; }
    bool Contains(std::string_view text) const;
    void Clear()
    {
        lines.clear();
        levels.clear();
    }

private:
    friend void Write(Level, std::string_view);
    std::vector<std::string> lines;
    std::vector<Level> levels;
    Capture* outer;
};

} // namespace engine::log
