/*
 * Builds the recorder's engine type on the first call and returns that same object afterwards.
 */
#include "tests/support/UiFixture.h"

namespace ArboTest {

const Engine::TypeInfo& Recorder::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Recorder>("Recorder", "ArboTest.Recorder").Done();
  return t;
}

}  // namespace ArboTest
