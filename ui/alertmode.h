#pragma once

// The buttons of the program's message box. Any other number is a wrong
// mode, which the box reports and still shows.
enum class AlertMode : int {
    OkOnly = 0,
    YesNo = 1,
    RetryCancel = 2,
};
