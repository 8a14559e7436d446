// The KELVO module: start-up, console variables and the game-framework classes.
