#pragma once

namespace corvane {

enum class WizardPage { Selection, Results };
// Analyze, Synchronize and Finish share one place on the results page; one is on top.
enum class ActionButton { Analyze, Synchronize, Finish };

// Where the wizard stands in a run. The page, the button on top and which
// buttons work follow from this one value (buttonsAt), so no step has to
// remember to reset a button on its way out.
enum class WizardStage {
    Selecting, // the selection page, Next at hand
    Opening, // Next at work
    Opened, // both sides open: Analyze
    Analyzing, // Analyze at work
    Identical, // nothing differs: Finish
    Recommended, // the directions are shown: Synchronize
    Synchronizing, // Synchronize at work
    NotSynchronized, // Synchronize wrote nothing (a dry run, no journal): only Back
    Synchronized, // the run is done: Finish
};

struct WizardButtons {
    WizardPage page = WizardPage::Selection;
    ActionButton onTop = ActionButton::Analyze;
    bool next = false;
    bool analyze = false;
    bool synchronize = false;
    bool back = false;
    bool tabs = false; // the Summary and Details tabs
};

constexpr WizardButtons buttonsAt(WizardStage stage)
{
    using enum WizardStage;
    WizardButtons b;
    b.page = stage == Selecting || stage == Opening ? WizardPage::Selection : WizardPage::Results;
    b.onTop = stage == Identical || stage == Synchronized ? ActionButton::Finish
        : stage >= Recommended                            ? ActionButton::Synchronize
                                                          : ActionButton::Analyze;
    b.next = stage == Selecting;
    b.analyze = stage <= Opened || stage == Identical;
    b.synchronize = stage <= Opened || stage == Recommended;
    b.back = stage != Synchronizing;
    b.tabs = stage >= Recommended;
    return b;
}

} // namespace corvane
