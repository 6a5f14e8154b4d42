#pragma once

// Marks changes made by the program, so that controls do not report them as
// the user's actions. Nests.
class QuietScope {
public:
    explicit QuietScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~QuietScope() { --m_depth; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    int& m_depth;
};
