// Catches what a view throws while it renders: the error is logged, the page
// shows a short notice with a way to draw the view again, and the rest of the
// page (its stores, the cross-window listener) carries on.
import { Component, type ErrorInfo, type ReactNode } from "react";

export interface ViewBoundaryProps {
  view: string;
  children: ReactNode;
}

export class ViewBoundary extends Component<ViewBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[quibblepad] the ${this.props.view} view failed:`, error, info.componentStack ?? "");
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="view-error" role="alert">
        <p>Something went wrong.</p>
        <button type="button" className="pill-button" onClick={() => this.setState({ failed: false })}>
          Try again
        </button>
      </div>
    );
  }
}
