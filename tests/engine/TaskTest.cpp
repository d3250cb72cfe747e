/*
 * Checks that a continuation runs when its Task completes, or at once if it already has, and that
 * a stored error reaches both continuations and Get.
 */
#include "engine/core/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using engine::Task;

TEST(Task, ContinuationsRunOnCompletionOrAtOnceWhenDone)
{
    Task<int> task;
    std::string seen;
    task.Then([&](const Task<int>& t) { seen += "a" + std::to_string(t.Get()); });
    EXPECT_TRUE(seen.empty());
    task.Complete(7);
    EXPECT_EQ(seen, "a7");
    // The task is already done, so this runs inside Then; the first continuation does not run
    // again.
    task.Then([&](const Task<int>& t) { seen += "b" + std::to_string(t.Get()); });
    EXPECT_EQ(seen, "a7b7");
    EXPECT_THROW(task.Complete(8), std::logic_error);
}

TEST(Task, ErrorsReachContinuationsAndGet)
{
    auto task = Task<int>::FromError(std::make_exception_ptr(std::runtime_error("disk gone")));
    bool failed = false;
    task.Then([&](const Task<int>& t) { failed = t.HasError(); });
    EXPECT_TRUE(failed);
    EXPECT_THROW(task.Get(), std::runtime_error);
    Task<int> pending;
    EXPECT_THROW(pending.Get(), std::logic_error);
}
