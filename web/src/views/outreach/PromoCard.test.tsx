import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { untilDom } from "../../../test/until";
import { defaultSettings } from "../../stores/settings";
import { PromoCard } from "./PromoCard";
import { partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest();
const { render } = parts;

let fetchMock: Mock<(url: string, init?: RequestInit) => Promise<Response>>;
let openMock: ReturnType<typeof vi.fn>;

// The events posted to the statistics path, by name with their own properties.
function events(): { event: string; properties: Record<string, unknown> }[] {
  return fetchMock.mock.calls
    .filter(([url]) => String(url).includes("/ingest/"))
    .map(([, init]) => JSON.parse((init as RequestInit).body as string));
}

beforeEach(() => {
  parts.page.settings.setState({ ...defaultSettings(), hydrated: true });
  parts.page.progress.setState({ completed: 25, promoShown: {} });
  fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(() =>
    Promise.resolve(new Response(null, { status: 200 })),
  );
  vi.stubGlobal("fetch", fetchMock);
  openMock = vi.fn(() => null);
  vi.stubGlobal("open", openMock);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("PromoCard", () => {
  it("records its tier and counts the view with the tier's milestone and the tiles", () => {
    render(<PromoCard tier={25} onClose={() => {}} />);
    expect(parts.page.progress.getState().promoShown).toHaveProperty("25");
    const [view] = events();
    expect(view.event).toBe("promo_view");
    expect(view.properties).toMatchObject({ surface: "app_result_flash", milestone: "settings_25" });
    // jsdom's agent is no Chrome: the chrome-only product goes to the end and out.
    expect(view.properties.cards).toEqual(["pebblecast", "fern_step", "line_waiter", "cobbleway"]);
    expect(screen.getByText("You may also like")).toBeInTheDocument();
  });

  it("opens a tile with the campaign and counts the click and its place", () => {
    render(<PromoCard surface="app_settings" milestone="settings" heading="" cardsOnly />);
    expect(document.querySelector(".promo-head")).toBeNull();
    expect(document.querySelector("form")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Fernstep/ }));
    expect(events()[1]).toMatchObject({
      event: "promo_click",
      properties: { surface: "app_settings", destination_product: "fern_step", position: 2, platform_match: true },
    });
    const url = new URL(String(openMock.mock.calls[0][0]));
    expect(url.pathname).toBe("/FernStep");
    expect(url.searchParams.get("utm_content")).toBe("app_settings");
    expect(openMock.mock.calls[0].slice(1)).toEqual(["_blank", "noopener,noreferrer"]);
  });

  it.each([
    [1400, 1],
    [1600, 2],
  ])("counts Not now after %i ms as %i s", (ms, seconds) => {
    vi.useFakeTimers({ now: 1_000_000 });
    const onClose = vi.fn();
    render(<PromoCard tier={5} onClose={onClose} />);
    vi.setSystemTime(1_000_000 + ms);
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(events().at(-1)).toMatchObject({
      event: "promo_dismissed",
      properties: { seconds_since_view: seconds, clicked_before_dismiss: false },
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("sends one sign-up while one is in flight and counts its steps", async () => {
    let answer!: (response: Response) => void;
    fetchMock.mockImplementation((url: string) =>
      url.includes("/api/subscribe")
        ? new Promise<Response>((resolve) => (answer = resolve))
        : Promise.resolve(new Response(null)),
    );
    render(<PromoCard tier={5} />);
    const field = screen.getByLabelText("Get new project updates!");
    const submit = screen.getByRole("button", { name: "Keep me posted" });
    expect(submit).toBeDisabled();
    fireEvent.change(field, { target: { value: " Me@Example.com" } });
    fireEvent.click(submit);
    fireEvent.submit(field.closest("form")!);
    expect(screen.getByRole("button", { name: "Sending" })).toBeDisabled();
    const signups = fetchMock.mock.calls.filter(([url]) => String(url).includes("/api/subscribe"));
    expect(signups).toHaveLength(1);
    await act(async () => answer(new Response(null, { status: 201 })));
    await untilDom(() => screen.queryByText(/You’re on the list\./) !== null);
    expect(events().map((e) => e.event)).toEqual(["promo_view", "signup_submitted", "signup_succeeded"]);
  });

  it("sends one sign-up for two submits in the same task", async () => {
    render(<PromoCard tier={5} />);
    fireEvent.change(screen.getByLabelText("Get new project updates!"), { target: { value: "me@example.com" } });
    const form = document.querySelector<HTMLFormElement>("form.promo-ask")!;
    // Both submits run before React renders the first one's phase.
    await act(async () => {
      form.requestSubmit();
      form.requestSubmit();
    });
    await untilDom(() => screen.queryByText(/You’re on the list\./) !== null);
    const signups = fetchMock.mock.calls.filter(([url]) => String(url).includes("/api/subscribe"));
    expect(signups).toHaveLength(1);
    expect(events().map((e) => e.event)).toEqual(["promo_view", "signup_submitted", "signup_succeeded"]);
  });

  it("shows a refused address under the field and keeps the form", async () => {
    render(<PromoCard />);
    fireEvent.change(screen.getByLabelText("Get new project updates!"), { target: { value: "nope" } });
    fireEvent.click(screen.getByRole("button", { name: "Keep me posted" }));
    await untilDom(() => screen.queryByRole("alert") !== null);
    expect(screen.getByRole("alert")).toHaveTextContent("that doesn't look like an email");
    expect(screen.getByRole("button", { name: "Keep me posted" })).toBeEnabled();
    expect(events().at(-1)?.event).toBe("signup_failed");
    // Another try goes out.
    fireEvent.change(screen.getByLabelText("Get new project updates!"), { target: { value: "me@example.com" } });
    fireEvent.click(screen.getByRole("button", { name: "Keep me posted" }));
    await untilDom(() => screen.queryByText(/You’re on the list\./) !== null);
    expect(events().at(-1)?.event).toBe("signup_succeeded");
  });

  it("sends no statistics while they are off, but still the sign-up", async () => {
    parts.page.settings.setState({ shareStats: false });
    render(<PromoCard onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: /Pebblecast/ }));
    fireEvent.change(screen.getByLabelText("Get new project updates!"), { target: { value: "me@example.com" } });
    fireEvent.click(screen.getByRole("button", { name: "Keep me posted" }));
    await untilDom(() => screen.queryByText(/You’re on the list\./) !== null);
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(events()).toEqual([]);
    expect(fetchMock.mock.calls.map(([url]) => new URL(String(url)).pathname)).toEqual(["/api/subscribe"]);
  });
});
