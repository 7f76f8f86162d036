// The first-run welcome window's view; its content is still to come.
export function WelcomeView() {
  return null;
}
