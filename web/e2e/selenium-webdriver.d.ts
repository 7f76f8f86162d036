// The part of selenium-webdriver's API that the WebKit harness uses (the
// package ships no types of its own).
declare module "selenium-webdriver" {
  export class WebElement {
    click(): Promise<void>;
    clear(): Promise<void>;
    sendKeys(...text: string[]): Promise<void>;
  }
  export interface Actions {
    move(options: { x: number; y: number; duration?: number; origin?: "viewport" | "pointer" }): Actions;
    press(button?: number): Actions;
    release(button?: number): Actions;
    keyDown(key: string): Actions;
    keyUp(key: string): Actions;
    perform(): Promise<void>;
  }
  export class WebDriver {
    static createSession(executor: unknown, capabilities: unknown): WebDriver;
    get(url: string): Promise<void>;
    executeScript<T>(script: string, ...args: unknown[]): Promise<T>;
    executeAsyncScript<T>(script: string, ...args: unknown[]): Promise<T>;
    actions(options?: { async?: boolean }): Actions;
    navigate(): { refresh(): Promise<void> };
    quit(): Promise<void>;
    getSession(): Promise<unknown>;
  }
  export const Key: Record<string, string>;
}

declare module "selenium-webdriver/http" {
  export class HttpClient {
    constructor(serverUrl: string);
  }
  export class Executor {
    constructor(client: HttpClient);
  }
}
