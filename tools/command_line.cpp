// The command-line reader of the C++ programs in tools/ (command_line.h).
#include "tools/command_line.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace nlp::tools {

// Reads a program's command line against options declared beforehand. Flag, Text and Value add
// records to options_, and Operands sets where the free arguments go and how many may come. Parse
// then looks for a help request, walks argv once, matches names through Find and writes results
// straight into the caller's variables. Given answers from the names Parse recorded, so it has
// meaning only afterwards.
CommandLine::CommandLine(const char* name, const char* usage) : name_(name), usage_(usage) {}

void CommandLine::Flag(const char* option, bool* on) { options_.push_back({option, on, {}}); }

void CommandLine::Text(const char* option, std::string* value) {
    Value(option, [value](const char* text, std::string*) {
        *value = text;
        return true;
    });
}

void CommandLine::Value(const char* option, Taker take) { options_.push_back({option, nullptr, std::move(take)}); }

void CommandLine::Operands(std::vector<std::string>* operands, size_t least, size_t most, const char* names) {
    operands_ = operands;
    least_ = least;
    most_ = most;
    operandNames_ = names;
}

const CommandLine::Option* CommandLine::Find(const std::string& name) const {
    for (const Option& o : options_) {
        // The first declaration of a name wins. The pointer leads into options_, so it holds only
        // until another option is declared.
        if (o.name == name) return &o;
    }
    return nullptr;
}

bool CommandLine::Parse(int argc, char** argv, int* status) {
    // --help wins over everything else on the line, as far as "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_, stdout);
            *status = 0;
            return false;
        }
    }
    *status = 2;
    // The status is already 2 here, so a failing return below needs no assignment of its own.
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Option* option = Find(arg);
        if (option == nullptr) {
            Fail("unknown option " + arg);
            return false;
        }
        given_.push_back(arg);
        if (option->flag != nullptr) {
            *option->flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            Fail(arg + " needs a value");
            return false;
        }
        std::string problem;
        // The next argument is the value whatever it looks like, so "-5" or "--" here is neither
        // an option nor the end of the options.
        if (!option->take(argv[++i], &problem)) {
            Fail(arg + ": " + problem);
            return false;
        }
    }
    if (operands.size() < least_) {
        Fail("missing operand: takes " + std::string(operandNames_));
        return false;
    }
    if (operands.size() > most_) {
        Fail("too many operands, from " + operands[most_] + " on: takes " + std::string(operandNames_));
        return false;
    }
    // The caller's vector changes only once both counts hold; flags and values were stored during
    // the walk.
    if (operands_ != nullptr) *operands_ = std::move(operands);
    *status = 0;
    return true;
}

bool CommandLine::Given(const char* option) const {
    for (const std::string& g : given_) {
        if (g == option) return true;
    }
    return false;
}

int CommandLine::Fail(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name_.c_str(), problem.c_str(), name_.c_str());
    return 2;
}

bool CommandLine::Decimal(const char* text, uint64_t least, uint64_t most, uint64_t* value, std::string* problem) {
    uint64_t n = 0;
    bool ok = *text != '\0';
    for (const char* p = text; ok && *p != '\0'; ++p) {
        // Unsigned subtraction turns characters below '0' into huge numbers, so one comparison
        // refuses both sides.
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        // Tested before n grows, so an accepted number cannot overflow: with most 255, after 25 a
        // 6 fails (25 > 24) and a 5 passes. digit <= most keeps most - digit from wrapping.
        ok = digit <= 9 && digit <= most && n <= (most - digit) / 10;  // n * 10 + digit <= most
        n = n * 10 + digit;
    }
    if (!ok || n < least) {
        *problem = "\"" + std::string(text) + "\" is not a number from " + std::to_string(least) + " to " +
                   std::to_string(most);
        return false;
    }
    *value = n;
    return true;
}

}  // namespace nlp::tools
