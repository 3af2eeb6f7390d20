/*
 * Writes the closing lines shared by the crew and certificate dialogues. A refusal is a bare text
 * that gets its indent and line end here, while the texts given to printOutcome are complete and
 * written unchanged. printOutcome only reports: the change has succeeded or failed before it is
 * called.
 */
#include "screens/dialogue_lines.h"

#include <iostream>

#include "console/cause_line.h"
#include "console/console.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "model/journal.h"

bool refuseTabs(std::initializer_list<std::string_view> values) {
    // Null means that no value was refused; otherwise it is the text to print, and the caller has
    // to stop.
    const char* refusal = tabRefusal(values);
    if (refusal != nullptr) printRefusal(refusal);
    return refusal != nullptr;
}

void printRefusal(const char* refusal) { std::cout << "  " << refusal << '\n'; }

void printOutcome(const ChangeResult& result, const char* done, const char* failed,
                  const char* taken, const char* missing) {
    switch (result.outcome) {
        case Outcome::saved:
            std::cout << done;
            // The record itself is saved even when the history is not, so the success text stands
            // and the notice with its cause follows it.
            if (result.journalFailed) {
                std::cout << kJournalNotice;
                sayCause(result.cause);
            }
            break;
        case Outcome::keyTaken:
            std::cout << taken;
            break;
        case Outcome::notFound:
            std::cout << missing;
            break;
        // The number given for the owner is not in the register, so the text is about the crew
        // member; `missing` speaks of the record being changed.
        case Outcome::ownerNotFound:
            printRefusal(kCrewNotFound);
            break;
        case Outcome::invalid:
            std::cout << "  修改未生效：" << result.reason << '\n';
            break;
        case Outcome::saveFailed:
            std::cout << failed;
            sayCause(result.cause);
            break;
    }
}
