// The command lines of the C++ programs in tools/ (tools/command_line.py is
// the same for the scripts): a program declares its options and how many
// operands it takes, then reads argv once, before it opens any file.
//
//   --help and -h print the program's usage on standard output: status 0.
//   An unknown option, an option without its value, a value that does not
//   parse or is out of range, too few or too many operands: one line on
//   standard error ("NAME: problem (see NAME --help)"), status 2.
//
// Options are long ("--name", "--name VALUE") and may come anywhere among
// the operands; "--" ends the options; "-" alone is an operand.
#ifndef NLP_TOOLS_COMMAND_LINE_H
#define NLP_TOOLS_COMMAND_LINE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nlp::tools {

class CommandLine {
  public:
    // Takes the value of an option; answers false, with what is wrong with
    // the value in *problem, to refuse it.
    using Taker = std::function<bool(const char* value, std::string* problem)>;

    // `name` names the program in its messages; `usage` is what --help prints.
    CommandLine(const char* name, const char* usage);

    // --NAME sets *on.
    void Flag(const char* option, bool* on);
    // --NAME VALUE; a later one replaces an earlier one.
    void Text(const char* option, std::string* value);
    // --NAME N: a decimal number from least to most.
    template <typename T>
    void Number(const char* option, uint64_t least, uint64_t most, T* value) {
        Value(option, [=](const char* text, std::string* problem) {
            uint64_t n = 0;
            if (!Decimal(text, least, most, &n, problem)) return false;
            *value = static_cast<T>(n);
            return true;
        });
    }
    // --NAME VALUE, each one handed to `take` in command-line order.
    void Value(const char* option, Taker take);
    // The arguments that are not options: at least `least`, at most `most`.
    // `names` tells a short line which operands are missing ("WORDS PREFIXES
    // STEMS SECTION FORMS").
    void Operands(std::vector<std::string>* operands, size_t least, size_t most, const char* names);

    // Reads the command line. False when the program is to stop with
    // *status: 0 after --help, 2 after an error (already printed).
    bool Parse(int argc, char** argv, int* status);

    // True when the command line gave the option.
    bool Given(const char* option) const;

    // Prints a problem the program finds in its command line after Parse
    // (options that do not go together) as the one line of an error;
    // answers 2, the status to exit with.
    int Fail(const std::string& problem) const;

    // Reads a decimal number from least to most (digits only); false with
    // the reason in *problem.
    static bool Decimal(const char* text, uint64_t least, uint64_t most, uint64_t* value, std::string* problem);

  private:
    struct Option {
        std::string name;
        bool* flag = nullptr;  // a flag; else the option takes a value
        Taker take;
    };
    const Option* Find(const std::string& name) const;

    std::string name_;
    const char* usage_ = nullptr;
    std::vector<Option> options_;
    std::vector<std::string>* operands_ = nullptr;
    size_t least_ = 0;
    size_t most_ = 0;
    const char* operandNames_ = "";
    std::vector<std::string> given_;
};

}  // namespace nlp::tools

#endif  // NLP_TOOLS_COMMAND_LINE_H
