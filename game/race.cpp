#include "game/race.h"

#include "game/car_step.h"
#include "input/keyboard.h"

void race_start(race_state* race, const track* course, const volatile uint8_t* player_keys) {
  *race = race_state{};
  race->course = course;
  race->car_count = 1;
  race->cars[0].keys = player_keys;
  init_car_states(course->start, &race->cars[0].body, &race->camera);
}

int race_add_car(race_state* race, const volatile uint8_t* keys) {
  if (race->car_count >= kMaxCars) return -1;
  race_car& car = race->cars[race->car_count];
  car_state camera;
  init_car_states(race->course->start, &car.body, &camera);
  car.keys = keys;
  car.ground_colour = 0;
  return race->car_count++;
}

void race_step(race_state* race) {
  // In the same pass over the player's keys as the car step's, just before
  // its arrow keys: nothing writes the table in between.
  if (race->cars[0].keys[kKeyEsc]) race->quit_requested = 1;
  for (int i = 0; i < race->car_count; ++i) {
    race_car& car = race->cars[i];
    car.ground_colour =
        car_step(&car.body, i == 0 ? &race->camera : nullptr, car.keys, race->course->map);
  }
  lap_timer_step(&race->timer, race->cars[0].ground_colour);
}
